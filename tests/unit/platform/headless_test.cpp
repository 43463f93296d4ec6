/*
 * Checks the scripted frontend, whose queued keys are read back as BIOS words, and the screen
 * helpers, which read the shared video memory. The functions that build key words are checked as
 * well.
 */
#include "platform/headless.h"

#include <gtest/gtest.h>

#include "platform/keys.h"
#include "platform/video_memory.h"

TEST(Keys, TypedCharactersGetTheirBiosScanCodes) {
  struct Case {
    uint8_t ch;
    uint16_t word;
  } cases[] = {
      {'a', 0x1E61},  {'A', 0x1E41},  {'0', 0x0B30},  {'=', 0x0D3D},  {'.', 0x342E},
      {' ', 0x3920},  {'\r', 0x1C0D}, {0x1B, 0x011B}, {0x08, 0x0E08}, {0x09, 0x0F09},
      {0x01, 0x1E01}, {0x1A, 0x2C1A}, {0x84, 0x0084}, {'?', 0x353F},  {'\\', 0x2B5C},
  };
  // The scan code is the high byte and the character the low one: 'a' is 1Eh << 8 | 61h = 1E61h.
  for (auto c : cases) { EXPECT_EQ(uint16_t(ScanCodeOf(c.ch) << 8 | c.ch), c.word) << int(c.ch); }
  EXPECT_EQ(AltLetterKey('X'), kKeyAltX);
  EXPECT_EQ(AltLetterKey('Z'), kKeyAltZ);
  EXPECT_EQ(AltLetterKey('Q'), kKeyAltQ);
  EXPECT_EQ(KeyF(1), kKeyF1);
  EXPECT_EQ(KeyF(10), kKeyF10);
}

TEST(Headless, ScriptedKeysComeInOrderAndTheDryHookCanAddMore) {
  HeadlessFrontend fe;
  fe.Type("a1");
  fe.Press(kKeyEnter);
  int hooks = 0;
  fe.onScriptDry = [&] {
    if (++hooks == 1) fe.Press(kKeyAltX);
  };
  ASSERT_TRUE(fe.KeyWaiting());
  EXPECT_EQ(fe.ReadKey(), 0x1E61);
  EXPECT_EQ(fe.ReadKey(), 0x0231);
  EXPECT_EQ(fe.ReadKey(), kKeyEnter);
  EXPECT_TRUE(fe.KeyWaiting());  // the hook pressed ALT-X
  EXPECT_EQ(fe.ReadKey(), kKeyAltX);
  EXPECT_FALSE(fe.KeyWaiting());
  EXPECT_EQ(fe.ReadKey(), 0);
  // The hook ran once for each look at an empty queue: the KeyWaiting that got ALT-X, the one that
  // stayed false and the ReadKey that gave 0.
  EXPECT_EQ(hooks, 3);
}

TEST(Headless, ScreenRowsReadBackWithoutTrailingBlanks) {
  BlankVideoMemory();
  // Cells count from 0 but rows and columns from 1, so 80 * 2 + 4 is row 3, column 5.
  videoMemory.cells[80 * 2 + 4] = 0x0F00 | 'Z';
  EXPECT_EQ(ScreenRow(3), "    Z");
  EXPECT_EQ(ScreenRow(1), "");
  EXPECT_EQ(ScreenAttr(5, 3), 0x0F);
}

TEST(Headless, WaitForEventReturnsAtOnceWhenKeysAreQueued) {
  HeadlessFrontend fe;
  fe.Press(kKeyEsc);
  fe.WaitForEvent(100000);  // would hang the test if it waited
  SUCCEED();
}
