/*
 * Checks the CP437 conversion in both directions, byte by byte and as whole UTF-8 strings, and the
 * ASCII characters that stand in for glyphs a terminal lacks.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

TEST(Cp437, EveryByteHasAGlyphThatMapsBack) {
  for (int b = 1; b < 256; ++b) {
    char32_t u = Cp437ToUnicode(uint8_t(b));
    EXPECT_NE(u, 0u) << b;
    // The loop starts at 1 because 00h gives the same space as 20h, and one character cannot map
    // back to two bytes; FFh is checked one way only.
    if (b != 0xFF) { EXPECT_EQ(UnicodeToCp437(u), b) << b; }
  }
  EXPECT_EQ(Cp437ToUnicode(0x00), U' ');
  EXPECT_EQ(Cp437ToUnicode(0xFF), 0xA0u);
}

TEST(Cp437, KnownGlyphs) {
  struct Case {
    uint8_t b;
    char32_t u;
  } cases[] = {
      {0x84, U'\u00E4'}, {0x94, U'\u00F6'}, {0x86, U'\u00E5'}, {0x8E, U'\u00C4'},
      {0x99, U'\u00D6'}, {0x8F, U'\u00C5'}, {0xC4, U'\u2500'}, {0x04, U'\u2666'},
      {0x7F, U'\u2302'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0x41, U'A'},
  };
  for (auto c : cases) EXPECT_EQ(Cp437ToUnicode(c.b), c.u) << int(c.b);
}

TEST(Cp437, Utf8TextConvertsBothWays) {
  EXPECT_EQ(Cp437ToUtf8("P\x84\x84teohjelma"), "P\xC3\xA4\xC3\xA4teohjelma");
  EXPECT_EQ(Utf8ToCp437("P\xC3\xA4\xC3\xA4teohjelma"), "P\x84\x84teohjelma");
  EXPECT_EQ(Utf8ToCp437("a\xE2\x82\xAC"
                        "b\xFF"
                        "c"),
            "abc");  // no euro in CP437; 0xFF is no UTF-8
  // C3h opens a two-byte character, so text that ends there holds no whole character and gives
  // nothing.
  EXPECT_EQ(Utf8ToCp437("\xC3"), "");
}

TEST(Cp437, AsciiLookalikesForATerminalWithoutTheGlyphs) {
  const std::string glyphs = "\x84\x8E\x94\x99\x86\x8F\x81\xC9\xCD\xBB\xB3\xC4\xC5\xDB\xB1\x18\x07";
  std::string shown;
  for (unsigned char c : glyphs) shown += AsciiLookalike(c);
  EXPECT_EQ(shown, "aAoOaAu+-+|-+##^*");
  // Control codes count too: each byte must give a printable character, 20h to 7Eh.
  for (int c = 0; c < 256; ++c) {
    const char a = AsciiLookalike(uint8_t(c));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << c;
  }
}
