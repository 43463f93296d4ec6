// The text screen as pixels: one cell at a time in the PC's 16 colours, with blink,
// intensity and the cursor.
#pragma once
#include <cstdint>

#include "platform/sdl/cell_font.h"

// The PC's 16 text colours (CGA/VGA), 0xAARRGGBB.
extern const uint32_t kPcColours[16];

struct CellLook {
  bool blinkHidden = false;          // the blink phase in which blinking characters are not shown
  bool inverse = false;              // selected with the mouse
  int cursorFrom = 0, cursorTo = 0;  // pixel rows [from, to) of the cursor in this cell
  bool operator==(const CellLook&) const = default;
};

// Paints a cell (character low byte, attribute high byte) at (left, top) of pixels, a
// picture stride pixels wide.
void PaintCell(const CellFont& font, uint16_t cell, const CellLook& look, uint32_t* pixels,
               int stride, int left, int top);
// The cursor's pixel rows [from, to) in a cell of height pixels, from the CRT controller's
// scan lines top..bottom of a 14-line cell; false when the cursor is hidden (top > bottom).
bool CursorRows(int top, int bottom, int height, int& from, int& to);
