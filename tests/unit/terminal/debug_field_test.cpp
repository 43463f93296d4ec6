// The hex dump's and the control-code display's 4-column fields when a visit starts with
// the cursor past the last field of its row.
#include "terminal/debug_display.h"

#include "terminal_fixture.h"

namespace {

TEST_F(TerminalTest, ACursorPastTheLastFieldStartsTheNextRow) {
  for (int y : {3, 24}) {
    for (int x : {78, 79, 80}) {
      SCOPED_TRACE("column " + std::to_string(x) + " row " + std::to_string(y));
      FeedString("\x1B[2J");
      MoveCursorTo(1, uint16_t(y));
      FeedString(ShortStr(std::string(x - 1, 'a')));
      terminalType = 1;
      PrepareDebugScreen(1);
      HandleHostByte('B');
      HandleHostByte('C');
      // At the bottom the screen scrolls up, as the dump's own wrap makes it do.
      const int row = y == 24 ? 24 : y + 1;
      EXPECT_EQ(Row(row), "42  43") << Dump();
      EXPECT_EQ(Row(row - 1), std::string(x - 1, 'a'));
    }
  }
}

}  // namespace
