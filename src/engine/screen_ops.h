// What the interpreter does to the shadow screen. These edit only the shadow screen, its
// cell flags and the work area, and widen the pending span for every cell they change;
// the copy to video memory happens when the calling engine operation ends.
#pragma once
#include <cstdint>

// wrap_pending := 0 and cursor_dirty := 1; most operations begin with it.
void Touch();
// Widens the one pending span to cover cells [start, start + count).
void MarkPending(int start, int count);

void PutChar(uint8_t glyph);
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
