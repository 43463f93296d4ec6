// The character cells of the graphics mode's text: every CP437 byte as a 14 x 22 pixel
// cell, the character cell of a Tektronix 4014 in its 1024-point space. Drawn from the
// DejaVu Sans Mono outline font when it can be loaded; otherwise every character is an
// outlined box, so that text still shows where it stands.
#pragma once
#include <cstdint>

constexpr int kGlyphWidth = 14;
constexpr int kGlyphHeight = 22;

// kGlyphHeight rows of kGlyphWidth bytes, 1 for ink; row 0 is the top of the cell.
const uint8_t* GlyphCell(uint8_t ch);
