// The notice of a change of the line, on row 25 of the screen.
#include <gtest/gtest.h>

#include "core/line_notice.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "platform/headless.h"
#include "pty_host.h"

namespace {

TEST(LineNotice, ShownOncePerChangeAcrossTheWholeRow) {
  HeadlessFrontend fe;
  frontend = &fe;
  InitEngine();
  uint8_t leftSet[4] = {}, hold = 0;
  SetHoldFlag(leftSet, hold);
  BlankVideoMemory();
  WriteTextAt(1, 25, uiAttributes.attrNormal, ShortStr(std::string(80, '#')), 1);

  FeedString("\x1b[5;7H");
  SerialSetLine(9600, 8, 1, 'N');
  InstallOn("exec:true");
  ASSERT_TRUE(WaitUntil([] { return !SerialLineUp(); }));
  ASSERT_TRUE(WaitUntil(ShowLineNotice));
  EXPECT_EQ(
      ScreenRow(25),
      " Linja COM1 poikki: exec:true: komento p\x84\x84ttyi, RETURN k\x84ynnist\x84\x84 uudelleen");
  EXPECT_EQ(ScreenAttr(1, 25), uiAttributes.attrReverse);
  EXPECT_EQ(ScreenAttr(80, 25), uiAttributes.attrReverse);
  EXPECT_FALSE(ShowLineNotice());  // nothing new
  uint16_t x, y;
  GetCursor(x, y);
  EXPECT_EQ(x, 7);  // the host's output goes on where it was
  EXPECT_EQ(y, 5);
  SerialUninstall();
  frontend = nullptr;
}

}  // namespace
