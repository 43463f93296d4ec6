/*
 * Turns text cells into 32-bit pixels: PaintCell takes two colours from the attribute and blends
 * them by the glyph's ink, and CursorRows works out pixel rows of the kind CellLook carries for
 * the cursor.
 */
#include "platform/sdl/screen_picture.h"

#include <algorithm>

const uint32_t kPcColours[16] = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
};

namespace {
uint32_t Mix(uint32_t bg, uint32_t fg, unsigned ink) {
  if (ink == 0) return bg;
  if (ink == 255) return fg;
  uint32_t out = 0xFF000000;
  // Each colour byte is weighted by itself, the 127 rounding the division: AAh over 0 at ink 128
  // gives 21887 / 255 = 85.
  for (int shift = 0; shift < 24; shift += 8) {
    unsigned b = (bg >> shift) & 0xFF, f = (fg >> shift) & 0xFF;
    out |= ((b * (255 - ink) + f * ink + 127) / 255) << shift;
  }
  return out;
}
}  // namespace

void PaintCell(const CellFont& font, uint16_t cell, const CellLook& look, uint32_t* pixels,
               int stride, int left, int top) {
  uint8_t attr = uint8_t(cell >> 8);
  // Bit 7 blinks the character (the PC's default), so backgrounds have 8 colours.
  uint32_t fg = kPcColours[attr & 0x0F], bg = kPcColours[(attr >> 4) & 7];
  if (look.inverse) std::swap(fg, bg);
  bool hidden = (attr & 0x80) && look.blinkHidden;
  const uint8_t* glyph = font.Glyph(uint8_t(cell & 0xFF));
  for (int y = 0; y < font.height; ++y) {
    uint32_t* row = pixels + size_t(top + y) * stride + left;
    // Cursor rows are solid foreground even over a hidden character, so blinking text does not
    // take the cursor with it.
    bool cursorRow = y >= look.cursorFrom && y < look.cursorTo;
    for (int x = 0; x < font.width; ++x)
      row[x] = cursorRow ? fg : hidden ? bg : Mix(bg, fg, glyph[y * font.width + x]);
  }
}

bool CursorRows(int top, int bottom, int height, int& from, int& to) {
  if (top > bottom || top > 31) return false;
  constexpr int kScanLines = 14;
  top = std::clamp(top, 0, kScanLines - 1);
  bottom = std::clamp(bottom, 0, kScanLines - 1);
  from = top * height / kScanLines;
  to = std::max(from + 1, (bottom + 1) * height / kScanLines);
  return true;
}
