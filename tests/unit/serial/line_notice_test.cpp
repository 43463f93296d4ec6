// The notice of a change of the line, on row 25 of the screen.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "platform/headless.h"
#include "pty_host.h"
#include "shell/ui.h"

namespace {

TEST(LineNotice, ShownOncePerChangeAcrossTheWholeRow) {
  HeadlessFrontend fe;
  frontend = &fe;
  InitEngine();
  uint8_t leftSet[4] = {}, hold = 0;
  SetHoldFlag(leftSet, hold);
  BlankVideoMemory();
  WriteTextAt(1, 25, uiAttributes.attrNormal, ShortStr(std::string(80, '#')), 1);

  SerialSetLine(9600, 8, 1, 'N');
  InstallOn("exec:true");
  ASSERT_TRUE(WaitUntil([] { return !SerialLineUp(); }));
  ASSERT_TRUE(WaitUntil(ShowLineNotice));
  EXPECT_EQ(ScreenRow(25), " Linja COM1 poikki: exec:true: komento p\x84\x84ttyi");
  EXPECT_EQ(ScreenAttr(1, 25), uiAttributes.attrReverse);
  EXPECT_EQ(ScreenAttr(80, 25), uiAttributes.attrReverse);
  EXPECT_FALSE(ShowLineNotice());  // nothing new
  SerialUninstall();
  frontend = nullptr;
}

}  // namespace
