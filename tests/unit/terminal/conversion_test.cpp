/*
 * Checks a table that maps each of the 256 byte values to another, built from two strings of
 * matching characters. BuildTransferTable takes the strings directly, while SelectBuiltInPair
 * picks them by a mode character and leaves them in savedState. Building again with those two
 * strings swapped gives the opposite direction. The table is shared state, so a test has to build
 * the one it needs before it reads an entry or calls Convert.
 */
#include "core/conversion.h"

#include <gtest/gtest.h>

#include <string>

#include "core/saved_state.h"
#include "shell/startup.h"

namespace {

// The unsigned loop variable keeps bytes from 0x80 up from becoming negative indexes where char is
// signed.
std::string Convert(std::string_view text) {
  std::string out;
  for (unsigned char c : text) out += char(conversionTable[c]);
  return out;
}

// Goes through all 256 entries, so a change that is not listed fails as well.
void ExpectIdentityExcept(std::initializer_list<std::pair<uint8_t, uint8_t>> changed) {
  for (int i = 0; i < 256; ++i) {
    uint8_t want = uint8_t(i);
    for (auto [from, to] : changed)
      if (from == i) want = to;
    EXPECT_EQ(conversionTable[uint8_t(i)], want) << "byte " << i;
  }
}

TEST(Conversion, EmptyPairIsIdentity) {
  BuildTransferTable("", "");
  ExpectIdentityExcept({});
}

TEST(Conversion, ModeOneIsIdentity) {
  InitShellUnit();
  SelectBuiltInPair('1');
  EXPECT_EQ(savedState.pairPc, std::string_view(" "));
  EXPECT_EQ(savedState.pairHost, std::string_view(" "));
  ExpectIdentityExcept({});
}

TEST(Conversion, ModeTwoBothDirections) {
  InitShellUnit();
  SelectBuiltInPair('2');
  // PC to host: the letters lose their dots and ring; the EOF mark becomes a blank.
  EXPECT_EQ(Convert("\x8F\x8E\x99\x84\x94\x86\x1A x"), "AAOaoa  x");
  // Host to PC: the first occurrence wins, so A is Ä (not Å); blanks stay blanks.
  BuildTransferTable(savedState.pairHost, savedState.pairPc);
  // 0x8E and 0x8F both became A, so the way back cannot restore 0x8F.
  EXPECT_EQ(Convert("A a O o  "), "\x8E \x84 \x99 \x94  ");
  EXPECT_EQ(conversionTable[0x20], 0x20);
}

TEST(Conversion, ModeThreeNationalReplacements) {
  InitShellUnit();
  SelectBuiltInPair('3');
  EXPECT_EQ(Convert("\x8E\x99\x8F\x84\x94\x86"), "[\\]{|}");
  BuildTransferTable(savedState.pairHost, savedState.pairPc);
  EXPECT_EQ(Convert("[\\]{|}"), "\x8E\x99\x8F\x84\x94\x86");
}

TEST(Conversion, ModeFourIbmDigital) {
  InitShellUnit();
  SelectBuiltInPair('4');
  ASSERT_EQ(savedState.pairPc.size(), 52);
  ASSERT_EQ(savedState.pairHost.size(), 52);
  struct Case {
    uint8_t pc, dec;
  };
  const Case cases[] = {{0x80, 0xC7}, {0x84, 0xE4}, {0x94, 0xF6}, {0x86, 0xE5},
                        {0x8E, 0xC4}, {0x99, 0xD6}, {0x8F, 0xC5}, {0xE1, 0xDF},
                        {0x9D, 0xA5}, {0xFA, 0xB0}, {0x1A, 0x20}, {0xFD, 0xB2}};
  for (auto c : cases) EXPECT_EQ(conversionTable[c.pc], c.dec) << int(c.pc);
  EXPECT_EQ(conversionTable['A'], 'A');
  BuildTransferTable(savedState.pairHost, savedState.pairPc);
  // 0x1A went to a blank, and blanks are kept on the way back, so that case has no return.
  for (auto c : cases)
    if (c.dec != 0x20) { EXPECT_EQ(conversionTable[c.dec], c.pc) << int(c.dec); }
  EXPECT_EQ(conversionTable[0x20], 0x20);  // not the EOF mark
}

TEST(Conversion, OtherModesKeepThePair) {
  InitShellUnit();
  savedState.pairPc = "ab";
  savedState.pairHost = "xy";
  // The pair set above stays in force: a and b become x and y, and c, in neither string, stays c.
  for (char mode : {'0', '5', 'Z'}) {
    SelectBuiltInPair(mode);
    EXPECT_EQ(savedState.pairPc, std::string_view("ab"));
    EXPECT_EQ(Convert("abc"), "xyc");
  }
}

TEST(Conversion, FirstOccurrenceWinsAndBlankIsKept) {
  // The second a, paired with y, is ignored, and the blank in third place maps to itself.
  BuildTransferTable("aa b", "xy z");
  EXPECT_EQ(Convert("a b"), "x z");
  BuildTransferTable(" ", "\x1A");
  EXPECT_EQ(conversionTable[0x20], 0x20);
}

TEST(Conversion, ShortToLeavesTheRest) {
  BuildTransferTable("abc", "x");
  EXPECT_EQ(Convert("abc"), "xbc");
}

}  // namespace
