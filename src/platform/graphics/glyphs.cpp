/*
 * Builds a table of small bitmaps, one per CP437 byte, and hands out pointers into it. The first
 * request fills the whole table, from an outline font when SDL support is built in and a font
 * loads, else with plain boxes. Later requests read the finished table.
 */
#include "platform/graphics/glyphs.h"

#include <cstring>
#include <mutex>

#include "platform/cp437.h"

#ifdef ZANTO_HAVE_SDL
#include <SDL_ttf.h>
#endif

namespace {

// Tried in this order; the first file that gives a fitting size is used.
const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/TTF/DejaVuSansMono.ttf",
    "/usr/share/fonts/dejavu/DejaVuSansMono.ttf",
};

// Filled once under the once_flag and not written afterwards, so the pointers GlyphCell returns
// stay valid for the whole run.
uint8_t cells[256][kGlyphHeight][kGlyphWidth];
std::once_flag built;

// The outline spans columns 3 to 10 and rows 5 to 18, which leaves a gap between neighbouring
// boxes. 00h, the blank and FFh stay empty.
void BuildBoxes() {
  for (int c = 0; c < 256; ++c) {
    std::memset(cells[c], 0, sizeof cells[c]);
    if (c == ' ' || c == 0 || c == 0xFF) continue;
    for (int x = 3; x <= 10; ++x) cells[c][5][x] = cells[c][18][x] = 1;
    for (int y = 5; y <= 18; ++y) cells[c][y][3] = cells[c][y][10] = 1;
  }
}

#ifdef ZANTO_HAVE_SDL
bool BuildFromFont() {
  if (TTF_Init() != 0) return false;  // counted: a frontend's own use of the library stays
  TTF_Font* font = nullptr;
  for (const char* file : kFontFiles) {
    // The largest size whose cell fits: the glyphs stand apart as on a storage tube.
    for (int size = 20; size >= 10 && !font; --size) {
      TTF_Font* f = TTF_OpenFont(file, size);
      // A file that does not open at the first size is given up and the next one tried.
      if (!f) break;
      int advance = 0;
      if (TTF_FontHeight(f) <= kGlyphHeight &&
          TTF_GlyphMetrics32(f, 'M', nullptr, nullptr, nullptr, nullptr, &advance) == 0 &&
          advance <= kGlyphWidth - 2)
        font = f;
      else
        TTF_CloseFont(f);
    }
    if (font) break;
  }
  if (!font) {
    TTF_Quit();
    return false;
  }
  const int height = TTF_FontHeight(font);
  for (int c = 0; c < 256; ++c) {
    std::memset(cells[c], 0, sizeof cells[c]);
    char32_t cp = Cp437ToUnicode(uint8_t(c));
    // Bytes up to 20h, FFh and glyphs that the font lacks keep the empty cell cleared above.
    if (c <= 0x20 || c == 0xFF || !TTF_GlyphIsProvided32(font, cp)) continue;
    SDL_Surface* s = TTF_RenderGlyph32_Solid(font, cp, SDL_Color{255, 255, 255, 255});
    if (!s) continue;
    // The font's line box stands on the bottom of the cell, centred across it.
    const int left = (kGlyphWidth - s->w) / 2, top = kGlyphHeight - height;
    for (int y = 0; y < s->h; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
      for (int x = 0; x < s->w; ++x) {
        int cx = left + x, cy = top + y;
        // Solid rendering gives one byte per pixel, 0 for background. The bounds matter because a
        // glyph wider than the cell makes left negative.
        if (row[x] && cx >= 0 && cy >= 0 && cx < kGlyphWidth && cy < kGlyphHeight)
          cells[c][cy][cx] = 1;
      }
    }
    SDL_FreeSurface(s);
  }
  TTF_CloseFont(font);
  TTF_Quit();
  return true;
}
#endif

void Build() {
#ifdef ZANTO_HAVE_SDL
  if (BuildFromFont()) return;
#endif
  BuildBoxes();
}

}  // namespace

const uint8_t* GlyphCell(uint8_t ch) {
  std::call_once(built, Build);
  return &cells[ch][0][0];
}
