/*
 * Draws the 256 CP437 characters into one buffer of coverage bytes, one per pixel, cell after cell
 * in code order. Each character is offered first to DrawLineGlyph, then to the monospace font, and
 * last to a fallback font that is opened on first need. In a build without SDL, loading just fails
 * with a message and the font path is empty.
 */
#include "platform/sdl/cell_font.h"

#ifndef ZANTO_HAVE_SDL

std::string MonospaceFontPath() { return {}; }
bool LoadCellFont(int, CellFont&, std::string& error) {
  error = "ei SDL-tukea";
  return false;
}

#else

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/cp437.h"

namespace {

constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

struct FontCloser {
  void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using Font = std::unique_ptr<TTF_Font, FontCloser>;

std::string FallbackFontPath() { return std::string(kFontDir) + "DejaVuSans.ttf"; }

// The largest size whose cell (advance and line height) fits width x height.
Font OpenFitting(const std::string& path, int width, int height, char32_t sample) {
  // Steps down from the cell's height, reopening the file at each size, so the first size that
  // fits is the largest; below 4 it gives up with null. Only the sample's advance is measured, so
  // other glyphs of a proportional font may still be wider than the cell.
  for (int size = height; size >= 4; --size) {
    Font f(TTF_OpenFont(path.c_str(), size));
    if (!f) return nullptr;
    int advance = 0;
    if (TTF_GlyphMetrics32(f.get(), sample, nullptr, nullptr, nullptr, nullptr, &advance) != 0)
      return nullptr;
    if (TTF_FontHeight(f.get()) <= height && advance <= width) {
      TTF_SetFontHinting(f.get(), TTF_HINTING_NORMAL);
      return f;
    }
  }
  return nullptr;
}

// Copies a rendered glyph into the cell: centred across, the font's line centred down.
void Place(SDL_Surface* s, int lineHeight, int width, int height, uint8_t* ink) {
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!argb) return;
  // The font's line height is centred, not each bitmap's own, so all glyphs share a baseline. A
  // bitmap 20 wide in a cell of 16 gets ox = -2, and the bounds test below drops two columns on
  // each side.
  int ox = (width - argb->w) / 2, oy = (height - lineHeight) / 2;
  for (int y = 0; y < argb->h; ++y) {
    // Rows are pitch bytes apart, which may be more than four times the width.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                        y * argb->pitch);
    for (int x = 0; x < argb->w; ++x) {
      int cx = ox + x, cy = oy + y;
      if (cx < 0 || cy < 0 || cx >= width || cy >= height) continue;
      uint8_t a = uint8_t(row[x] >> 24);
      ink[cy * width + cx] = std::max(ink[cy * width + cx], a);
    }
  }
  SDL_FreeSurface(argb);
}

bool RenderGlyph(TTF_Font* font, char32_t u, int width, int height, uint8_t* ink) {
  // Without this test the font would draw its missing-glyph box and the fallback would never be
  // tried.
  if (!TTF_GlyphIsProvided32(font, u)) return false;
  SDL_Surface* s = TTF_RenderGlyph32_Blended(font, u, SDL_Color{255, 255, 255, 255});
  if (!s) return false;
  Place(s, TTF_FontHeight(font), width, height, ink);
  SDL_FreeSurface(s);
  return true;
}

}  // namespace

std::string MonospaceFontPath() {
  const char* own = std::getenv("ZANTO_FONT");
  if (own && *own) return own;
  return std::string(kFontDir) + "DejaVuSansMono.ttf";
}

bool LoadCellFont(int scale, CellFont& font, std::string& error) {
  if (!TTF_WasInit() && TTF_Init() != 0) {
    error = TTF_GetError();
    return false;
  }
  scale = std::max(1, scale);
  const int w = kCellBaseWidth * scale, h = kCellBaseHeight * scale;
  std::string path = MonospaceFontPath();
  Font mono = OpenFitting(path, w - 1, h, U'M');  // a column of its own between letters
  if (!mono) {
    error = path + ": " + TTF_GetError();
    return false;
  }
  Font symbols;  // opened the first time the monospace font lacks a glyph
  bool symbolsTried = false;
  font.width = w, font.height = h;
  // Zeroing all cells first is what leaves blanks and undrawable characters empty, also when font
  // held an earlier size.
  font.ink.assign(size_t(256) * w * h, 0);
  for (int ch = 0; ch < 256; ++ch) {
    // With 8 x 16 cells, 'A' (65) starts at 65 * 128 = 8320.
    uint8_t* ink = &font.ink[size_t(ch) * w * h];
    if (DrawLineGlyph(uint8_t(ch), w, h, scale, ink)) continue;
    char32_t u = Cp437ToUnicode(uint8_t(ch));
    if (u == U' ' || u == 0xA0) continue;
    if (RenderGlyph(mono.get(), u, w, h, ink)) continue;
    if (!symbolsTried) {
      // Set before the attempt, so a fallback font that cannot be opened is not tried again for
      // each further character.
      symbolsTried = true;
      symbols = OpenFitting(FallbackFontPath(), w, h, U'\u263A');
    }
    // The result is ignored: a character neither font has stays blank and the load still succeeds.
    if (symbols) RenderGlyph(symbols.get(), u, w, h, ink);
  }
  return true;
}

#endif
