// The control and escape sequence interpreter: one byte at a time from the host (FeedChar)
// or from the program (FeedString). Every byte sequence is valid input.
#pragma once
#include <cstdint>

#include "engine/charsets.h"
#include "engine/screen_ops.h"
#include "engine/work_area.h"

// ESC (in any state): a new sequence begins. Its parameters are cleared where they are
// first used, by ESC [ (and so by 9Bh).
inline void StartEscape() {
  unsaved.seq_state = 0x1B;
  unsaved.plain_text_table = nullptr;
}

// ESC [: the parameters of a control sequence begin.
inline void StartControlSequence() {
  for (uint16_t& p : unsaved.params) p = 0;
  unsaved.param_index = 0;
  unsaved.seq_state = '[';
}

// A digit or ";" of a control sequence's parameters; false for any other byte.
inline bool CollectParameterByte(uint8_t b) {
  if (b == ';') {
    // Seven parameters are kept; the separators after the seventh change nothing.
    if (unsaved.param_index < kParamCount) ++unsaved.param_index;
    return true;
  }
  if (b < '0' || b > '9') return false;
  if (unsaved.param_index < kParamCount) {
    uint16_t& p = unsaved.params[unsaved.param_index];
    p = uint16_t(p * 10 + (b - '0'));
  }
  return true;
}

inline bool CollectingParameters() {
  uint8_t s = unsaved.seq_state;
  return s == '[' || s == '?' || s == '>' || s == '!';
}

// The bytes that only carry a sequence forward (ESC, the "[" or introducer after it,
// parameter digits and separators), done at once when no flush is owed; false for every
// other byte, which then goes through Interpret. The same steps as the tables take.
[[gnu::always_inline]] inline bool AdvanceSequence(uint8_t b) {
  if (unsaved.pending_count != 0 || unsaved.cursor_dirty) return false;
  uint8_t s = unsaved.seq_state;
  if (b == 0x1B) {
    StartEscape();
    return true;
  }
  if (s == 0x1B) {
    if (b == '[') {
      StartControlSequence();
      return true;
    }
    if (b == '(' || b == ')' || b == '*' || b == '+' || b == '#') {
      unsaved.seq_state = b;
      return true;
    }
    return false;
  }
  return CollectingParameters() && CollectParameterByte(b);
}

// Runs one byte; returns the result byte: the CP437 glyph printed; 7, 8, 9, 10 or 13 for
// BEL, BS, HT, LF/VT/FF and CR; 0Eh for SUB; 0 otherwise.
uint8_t Interpret(uint8_t b);

// RIS (ESC c) and DECSTR (CSI ! final).
void FullReset();
void SoftReset();
