#include "platform/graphics/glyphs.h"

#include <cstring>
#include <mutex>

#ifdef ZANTO_HAVE_SDL
#include <SDL_ttf.h>
#endif

namespace {

constexpr char32_t kHighHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/TTF/DejaVuSansMono.ttf",
    "/usr/share/fonts/dejavu/DejaVuSansMono.ttf",
};

uint8_t cells[256][kGlyphHeight][kGlyphWidth];
std::once_flag built;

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
      if (!f) break;
      int advance = 0;
      if (TTF_FontHeight(f) <= kGlyphHeight && TTF_GlyphMetrics32(f, 'M', nullptr, nullptr,
                                                                  nullptr, nullptr, &advance) == 0 &&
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
    char32_t cp = GlyphCodePoint(uint8_t(c));
    if (cp <= 0x20 || cp == 0xA0 || !TTF_GlyphIsProvided32(font, cp)) continue;
    SDL_Surface* s = TTF_RenderGlyph32_Solid(font, cp, SDL_Color{255, 255, 255, 255});
    if (!s) continue;
    // The font's line box stands on the bottom of the cell, centred across it.
    const int left = (kGlyphWidth - s->w) / 2, top = kGlyphHeight - height;
    for (int y = 0; y < s->h; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
      for (int x = 0; x < s->w; ++x) {
        int cx = left + x, cy = top + y;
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

char32_t GlyphCodePoint(uint8_t ch) {
  if (ch >= 0x80) return kHighHalf[ch - 0x80];
  if (ch == 0x7F) return 0x2302;
  return ch;
}

const uint8_t* GlyphCell(uint8_t ch) {
  std::call_once(built, Build);
  return &cells[ch][0][0];
}
