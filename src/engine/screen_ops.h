// What the interpreter does to the shadow screen. These edit only the shadow screen, its
// cell flags and the work area, and widen the pending span for every cell they change;
// the copy to video memory happens when the calling engine operation ends.
#pragma once
#include <cstdint>

#include "engine/work_area.h"

// wrap_pending := 0 and cursor_dirty := 1; most operations begin with it.
void Touch();

// Widens the one pending span to cover cells [start, start + count).
[[gnu::always_inline]] inline void MarkPending(int start, int count) {
  if (count <= 0) return;
  if (unsaved.pending_count == 0) {
    unsaved.pending_start = uint16_t(start);
    unsaved.pending_count = uint16_t(count);
    return;
  }
  int s = unsaved.pending_start, e = s + unsaved.pending_count;
  if (start < s) s = start;
  if (start + count > e) e = start + count;
  unsaved.pending_start = uint16_t(s);
  unsaved.pending_count = uint16_t(e - s);
}

// The rarer steps of PutChar, out of line.
void WrapToNextLine();
void InsertBlankAtCursor();
uint8_t LowerHalfGlyph(uint8_t glyph);

// After printing: the cursor one column on, or in column 80 a wrap made pending (which
// ends the plain-text path of FeedChar until the wrap is done).
[[gnu::always_inline]] inline void AdvanceAfterPrint() {
  if (work.kursori_x >= kScreenCols) {
    if (work.autowrap_mode != 0) {
      work.wrap_pending = 1;
      unsaved.plain_text_table = nullptr;
    }
  } else {
    ++work.kursori_x;
  }
}

inline int CursorCell() { return (work.kursori_y - 1) * kScreenCols + (work.kursori_x - 1); }

// Prints one CP437 byte at the cursor and advances: the glyph with current_attr into the
// cell, which keeps its line mark and takes protect_mode.
[[gnu::always_inline]] inline void PutChar(uint8_t glyph) {
  unsaved.cursor_dirty = 1;
  if (work.wrap_pending == 1) [[unlikely]]
    WrapToNextLine();
  if (work.insert_mode == 1) [[unlikely]]
    InsertBlankAtCursor();
  const int cell = CursorCell(), col = work.kursori_x - 1;
  ShadowRow& row = ShadowRowAt(work.kursori_y);
  const uint8_t flags = row.flags[col];
  if (flags & kFlagLowerHalf) [[unlikely]]
    glyph = LowerHalfGlyph(glyph);
  row.flags[col] = uint8_t((flags & 0xF0) | work.protect_mode);
  if (work.protect_mode != 0) [[unlikely]]
    row.flagged = true;
  row.cells[col] = uint16_t(glyph | work.current_attr << 8);
  AdvanceAfterPrint();
  MarkPending(cell, 1);
}

// Prints the bytes from p on that have a glyph in the text table (charsets.h), as PutChar
// would one by one, while a lookup and a store are all a byte needs: the caller has made
// sure of PrintsByLookup (charsets.h), and a cell that carries a flag is left to PutChar.
// Returns the end of what was printed.
const uint8_t* PrintRun(const uint8_t* p, const uint8_t* end, const uint16_t* text);

void LineFeed();
void Index();
void NextLine();
void ReverseIndex();
void InsertLines(unsigned n);
void DeleteLines(unsigned n);
void InsertChars(unsigned n);
void DeleteChars(unsigned n);
void EraseDisplay(unsigned ps);
void EraseLine(unsigned ps);
void EraseChars(unsigned n);
void CursorUp(unsigned n);
void CursorDown(unsigned n);
void CursorForward(unsigned n);
void CursorBack(unsigned n);
void CursorPosition(unsigned row, unsigned col);
void CursorHome();
void Backspace();
void CarriageReturn();
void HorizontalTab();
void SetTabStop();
void ClearTabStops(unsigned ps);
void ResetTabStops();  // stops at 1, 9, ..., 73
void SetScrollRegion(unsigned top, unsigned bottom);
void SetRendition(const uint16_t* params, int count);
void SetScreenReverse(bool on);
void SaveCursor();
void RestoreCursor();
void MarkLine(uint8_t final);
// Every cell of [start, end) becomes an erased cell (erase_char, blank_attr, flags 0).
void EraseRange(int start, int end);
