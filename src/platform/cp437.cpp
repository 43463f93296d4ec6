#include "platform/cp437.h"

#include <array>

namespace {
// The glyphs of 00h..1Fh, 7Fh and 80h..FFh; 20h..7Eh are ASCII.
constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
// Entry i belongs to byte 80h + i, and the remark at every second row gives the byte its first
// entry stands for. The order is the encoding, so an entry may not be moved.
constexpr char32_t kHigh[128] = {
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
// The ASCII character nearest to each glyph of 00h..1Fh and 80h..FFh: the letter without its
// accent, "+", "-" and "|" for the lines, "#" for the blocks.
constexpr char kAsciiLow[] = " oo******o******><|!PS-|^v><L-^v";
// Indexed like kHigh, from byte 80h. 7Fh lies in neither string and is handled in AsciiLookalike.
constexpr char kAsciiHigh[] =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--?"
    "?!<>###|+++++|++++++++++-++++++++-+++++++++++++#####aBGpSsutFOOd8fen=+><()/~o..vn2# ";
// 32 and 128 characters plus the closing zero of each literal. A character lost or added while
// editing would shift the ones behind it, and this stops the build.
static_assert(sizeof kAsciiLow == 33 && sizeof kAsciiHigh == 129);
}  // namespace

// Example: C4h, a horizontal box line, takes entry 44h of kAsciiHigh, which is "-".
char AsciiLookalike(uint8_t ch) {
  if (ch < 0x20) return kAsciiLow[ch];
  if (ch == 0x7F) return '^';
  if (ch < 0x80) return char(ch);
  return kAsciiHigh[ch - 0x80];
}

// Defined for each of the 256 bytes. Example: 8Eh takes kHigh[14], U+00C4.
char32_t Cp437ToUnicode(uint8_t ch) {
  if (ch < 0x20) return kLow[ch];
  if (ch == 0x7F) return 0x2302;
  if (ch < 0x80) return ch;
  return kHigh[ch - 0x80];
}

// ASCII is settled first, so a blank gives 20h and not 00h, whose glyph is a blank too; the search
// of kLow starts at 1 for the same reason. The result can be a control byte: U+2022 gives 07h.
// Control code points such as U+000A are in no table and give -1.
int UnicodeToCp437(char32_t u) {
  if (u >= 0x20 && u < 0x7F) return int(u);
  for (int i = 0; i < 128; ++i)
    if (kHigh[i] == u) return 0x80 + i;
  for (int i = 1; i < 32; ++i)
    if (kLow[i] == u) return i;
  if (u == 0x2302) return 0x7F;
  // Characters that CP437's glyphs stand for as well.
  switch (u) {
    case 0x03B2: return 0xE1;  // beta, drawn as the sharp s
    case 0x03BC: return 0xE6;  // micro
    case 0x2126: return 0xEA;  // ohm
    case 0x2208: return 0xEE;  // element of
    case 0x220A: return 0xEE;
    default: return -1;
  }
}

// The lead byte carries the length and the top bits, each following byte six more. Example: U+00E4
// gives C3h (C0h | 3) and A4h (80h | 24h).
void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | (u >> 6));
    out += char(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += char(0xE0 | (u >> 12));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xF0 | (u >> 18));
    out += char(0x80 | ((u >> 12) & 0x3F));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  for (unsigned char c : cp437) AppendUtf8(out, Cp437ToUnicode(c));
  return out;
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char b = uint8_t(utf8[i]);
    // Number of continuation bytes that the lead byte calls for. -1 marks bytes that cannot start
    // a character (80h..C1h, F5h..FFh); they are skipped one at a time.
    int need = b < 0x80                   ? 0
               : (b >= 0xC2 && b <= 0xDF) ? 1
               : (b >= 0xE0 && b <= 0xEF) ? 2
               : (b >= 0xF0 && b <= 0xF4) ? 3
                                          : -1;
    if (need < 0) {
      ++i;
      continue;
    }
    char32_t u = need == 0 ? b : need == 1 ? (b & 0x1F) : need == 2 ? (b & 0x0F) : (b & 0x07);
    size_t j = i + 1;
    for (; j < utf8.size() && j <= i + size_t(need) && (uint8_t(utf8[j]) & 0xC0) == 0x80; ++j)
      u = (u << 6) | (uint8_t(utf8[j]) & 0x3F);
    // j stands on the first byte that does not continue the character, and decoding resumes there,
    // so that a good character behind a broken one survives: C3h 41h yields "A".
    if (j != i + size_t(need) + 1) {
      i = j;
      continue;
    }  // cut short
    i = j;
    // ASCII bypasses UnicodeToCp437, which would answer -1 for line ends and other control
    // characters and so lose them.
    if (u < 0x80)
      out += char(u);
    else if (int c = UnicodeToCp437(u); c >= 0)
      out += char(c);
  }
  return out;
}
