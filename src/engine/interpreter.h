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

// The states of a control sequence whose parameters are still coming ("[", and "?", ">"
// or "!" after it) are that byte with this bit, so one test finds them.
constexpr uint8_t kCollecting = 0x80;
inline bool CollectingParameters(uint8_t s) { return (s & kCollecting) != 0; }
inline void EnterParameterState(uint8_t introducer) {
  unsaved.seq_state = uint8_t(introducer | kCollecting);
}

// ESC [: the parameters of a control sequence begin.
inline void StartControlSequence() {
  for (uint16_t& p : unsaved.params) p = 0;
  unsaved.param_index = 0;
  EnterParameterState('[');
}

// Digits and separators from p on into the parameters, the one being collected kept in a
// register; returns the first other byte. Digits accumulate modulo 65536. Seven
// parameters are kept; after the seventh separator the digits go to the last slot, which
// nothing reads.
[[gnu::always_inline]] inline const uint8_t* CollectParameters(const uint8_t* p,
                                                               const uint8_t* end) {
  unsigned index = unsaved.param_index, value = unsaved.params[index];
  for (; p < end; ++p) {
    unsigned digit = unsigned(*p) - '0';
    if (digit <= 9) {
      value = value * 10 + digit;
      continue;
    }
    if (*p != ';') break;
    unsaved.params[index] = uint16_t(value);
    if (index < kParamCount) ++index;
    value = unsaved.params[index];
  }
  unsaved.params[index] = uint16_t(value);
  unsaved.param_index = uint16_t(index);
  return p;
}

// A digit or ";" of a control sequence's parameters; false for any other byte.
[[gnu::always_inline]] inline bool CollectParameterByte(uint8_t b) {
  return CollectParameters(&b, &b + 1) != &b;
}

// The bytes that only carry a sequence forward (ESC, the "[" or introducer after it,
// parameter digits and separators), done at once; false for every other byte, which then
// goes through Interpret. The same steps as the tables take.
[[gnu::always_inline]] inline bool CarrySequence(uint8_t b) {
  uint8_t s = unsaved.seq_state;
  // Parameters first, the most frequent; an ESC among them goes the long way.
  if (CollectingParameters(s)) return CollectParameterByte(b);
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
  }
  return false;
}

// The same for FeedChar, which must flush after anything else: only when no flush is owed.
// (The cursor is never owed here: every operation ends by placing it.)
[[gnu::always_inline]] inline bool AdvanceSequence(uint8_t b) {
  return unsaved.pending_count == 0 && CarrySequence(b);
}

// Runs one byte; returns the result byte: the CP437 glyph printed; 7, 8, 9, 10 or 13 for
// BEL, BS, HT, LF/VT/FF and CR; 0Eh for SUB; 0 otherwise.
uint8_t Interpret(uint8_t b);

// Runs the bytes [p, end) as Interpret would one at a time, and stops after a byte that
// changes the host's print request; returns where it stopped. Nothing is flushed.
const uint8_t* InterpretRun(const uint8_t* p, const uint8_t* end);

// What a byte does where the interpreter stands, told from the sequence state before it
// (seq_state) without running it, for traces: each step named by the mnemonic of the table
// row it takes.
struct ByteStep {
  enum Kind : uint8_t {
    kText,      // printed
    kIgnored,   // DEL, or a blank inside a sequence
    kControl,   // a C0 control, which acts; a sequence it stands in goes on unless it cuts
    kSequence,  // a step of a sequence: its start, a parameter, an introducer or its final
  };
  Kind kind;
  bool cuts;         // ends whatever sequence was open: ESC, CAN, SUB, an 8-bit control
  const char* name;  // the row's mnemonic; nullptr when no row takes the byte (a parameter,
                     // an unlisted control or final)
};
ByteStep ByteStepOf(uint8_t state, uint8_t b);

// RIS (ESC c) and DECSTR (CSI ! final).
void FullReset();
void SoftReset();
