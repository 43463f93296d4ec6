// The character cells of the window: every CP437 byte as a glyph of ink coverage (0..255)
// in a cell of 9 x 16 pixels times the window's scale, the PC's VGA text cell. Letters come
// from DejaVu Sans Mono (DejaVu Sans for the few symbols it lacks); the lines, blocks and
// shades that must meet their neighbours across cell edges are drawn here, pixel-exact.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int kCellBaseWidth = 9;
constexpr int kCellBaseHeight = 16;

struct CellFont {
  int width = 0, height = 0;
  std::vector<uint8_t> ink;  // 256 glyphs of width * height bytes, row by row from the top
  const uint8_t* Glyph(uint8_t ch) const {
    return &ink[size_t(ch) * size_t(width) * size_t(height)];
  }
};

// The fonts looked for ($ZANTO_FONT first, when set).
std::string MonospaceFontPath();
// Builds the 256 glyphs for the given scale (1, 2, ...). false: the font could not be read
// (error says why).
bool LoadCellFont(int scale, CellFont& font, std::string& error);
// Draws the box-drawing lines (B3h..DAh), the shades (B0h..B2h) and the blocks (DBh..DFh)
// into width * height bytes of ink. false: ch is none of them.
bool DrawLineGlyph(uint8_t ch, int width, int height, int thickness, uint8_t* ink);
