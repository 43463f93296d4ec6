// The debug terminals' displays: what a byte from the host looks like in each type.
#include "terminal/debug_display.h"
#include "terminal/terminal_screen.h"

#include "terminal_fixture.h"

namespace {

// Plays the host for one display type at a time and reads the result from the screen.
struct DebugDisplay : TerminalTest {
  // Sends the bytes one by one through HandleHostByte. Row, cursor and terminalType stay as they
  // are afterwards, so a second Show goes on where the first one stopped.
  void Show(int type, std::string_view bytes) {
    terminalType = int16_t(type);
    for (char b : bytes) HandleHostByte(uint8_t(b));
  }
  static uint16_t CursorX() {
    uint16_t x, y;
    GetCursor(x, y);
    return x;
  }
};

// Type 1 gives two hex digits and two blanks. Type 2 gives a caret and the byte plus 0x40 below
// 0x20, so 0x1B becomes ^[, and a backquote and the byte minus 0x40 for 0x80 to 0x9F, so 0x9B
// becomes `[. Other bytes stay as they are in type 2. Types 0 and 3 have no text here.
TEST_F(DebugDisplay, TextOfEachByte) {
  struct Case {
    int type;
    uint8_t b;
    const char* text;
  };
  const Case cases[] = {
      {1, 0x1B, "1B  "}, {1, 0x00, "00  "}, {1, 0xFF, "FF  "}, {1, 'a', "61  "},
      {2, 0x1B, "^["},   {2, 0x0D, "^M"},   {2, 0x00, "^@"},   {2, 0x9B, "`["},
      {2, 0x9F, "`_"},   {2, 0x80, "`@"},   {2, 'J', "J"},     {2, 0x7F, "\x7F"},
      {2, 0xA0, "\xA0"}, {2, 0xFF, "\xFF"}, {3, 'x', ""},      {0, 'x', ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DebugDisplayText(c.type, c.b), std::string_view(c.text)) << c.type << " " << int(c.b);
}

TEST_F(DebugDisplay, HexDumpOfEscapeSequence) {
  UseUsAscii();
  Show(1, "\x1B[H");
  EXPECT_EQ(Row(1), "1B  5B  48");
  // Three fields of four columns start at 1, 5 and 9, which leaves the cursor at 13.
  EXPECT_EQ(CursorX(), 13);
}

TEST_F(DebugDisplay, ControlCodesAndLineChangeAfterLf) {
  UseUsAscii();
  // The escape sequence is shown and not obeyed, and the row changes after the ^J, not after the
  // ^M.
  Show(2, "\x1B[2J\r\nok");
  EXPECT_EQ(Row(1), "^[[2J^M^J");
  EXPECT_EQ(Row(2), "ok");
}

TEST_F(DebugDisplay, LineChangeAfterCrOrNever) {
  UseUsAscii();
  // 1 changes the row after CR and 0 never does, so the hex codes further down go on right after
  // the b.
  savedState.debugLineChange = 1;
  Show(2, "a\rb");
  EXPECT_EQ(Row(1), "a^M");
  EXPECT_EQ(Row(2), "b");
  savedState.debugLineChange = 0;
  Show(1, "\r\n");
  EXPECT_EQ(Row(2), "b0D  0A");
}

TEST_F(DebugDisplay, NationalSetShowsItsReplacements) {
  // With the Finnish set in GL the caret and the bracket are its letters.
  UseFinnishAscii();
  // 0x1B gives ^[, which appears as 0x9A 0x8E, while the `_ of 0x9F is the same in both sets.
  Show(2, "\x1B\x9F");
  EXPECT_EQ(Row(1), "\x9A\x8E`_");
}

TEST_F(DebugDisplay, TeletypeWritesGlyphsWithoutWrap) {
  savedState.debugLineChange = 0;
  Show(3, "\x1B");
  EXPECT_EQ(Row(1), "\x1B");
  // A hundred characters are more than a row holds. Those past column 80 overwrite that column, so
  // the closing Z ends up there and row 2 stays empty.
  std::string line(99, 'a');
  line += 'Z';
  Show(3, "\r\n" + line);
  EXPECT_EQ(Row(1).size(), 80u);
  EXPECT_EQ(Row(1)[79], 'Z');
  EXPECT_EQ(Row(2), "");
}

TEST_F(DebugDisplay, PreparingTheScreenPutsTheCursorOnAField) {
  struct Case {
    uint16_t x;
    uint16_t want;
  };
  // Fields start at columns 1, 5, 9 and so on to 77. A cursor on a start stays, and one inside a
  // field moves to the next start, as 6 does to 9.
  for (Case c : {Case{1, 1}, Case{2, 5}, Case{5, 5}, Case{6, 9}, Case{77, 77}}) {
    MoveCursorTo(c.x, 3);
    SaveState(savedState.engineState);
    PrepareDebugScreen(1);
    EXPECT_EQ(CursorX(), c.want) << c.x;
  }
  EXPECT_EQ(Row(25), std::string(19, ' ') + " HEXDUMP P\x84\x84te-emulointi.  (APUA = ALT-H)");
}

}  // namespace

namespace {

// Row 25's fields, drawn by the redraw of a visit.
TEST_F(TerminalTest, RowTwentyFiveFields) {
  struct Case {
    uint8_t sendOpen, sending, captureOpen, capturing, all, asShown;
    uint16_t request;
    char r, w;
    const char* print;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, 0, ' ', ' ', "          "}, {1, 1, 1, 1, 1, 0, 1, 'R', 'W', "PRINT R   "},
      {1, 0, 1, 1, 0, 1, 2, ' ', 'w', "PRINT R+FF"}, {0, 1, 1, 0, 1, 0, 3, ' ', ' ', "  PRINT   "},
      {0, 0, 0, 0, 0, 0, 4, ' ', ' ', "PRINT ALL "},
  };
  // R needs sendOpen and sending together, and the W or w needs captureOpen and capturing
  // together; one flag of the two leaves a blank.
  for (const Case& c : cases) {
    savedState.sendOpen = c.sendOpen;
    savedState.sending = c.sending;
    savedState.captureOpen = c.captureOpen;
    savedState.capturing = c.capturing;
    savedState.captureAll = c.all;
    savedState.captureAsShown = c.asShown;
    printRequest = c.request;
    savedState.localMode = 1;
    RedrawTerminal();
    // The added blanks keep the fixed positions below in range if the row text comes back shorter.
    // Index 72 is column 73.
    const std::string row = std::string(ScreenRow(25)) + std::string(80, ' ');
    EXPECT_EQ(row.substr(0, 10), c.print);
    EXPECT_EQ(ScreenAttr(1, 25), c.request ? uiAttributes.attrReverse : uiAttributes.attrNormal);
    EXPECT_EQ(row.substr(14, 5), "LOCAL");
    EXPECT_EQ(row[72], c.r);
    EXPECT_EQ(row[73], c.w);
    EXPECT_EQ(ScreenAttr(73, 25), c.r == 'R' ? uiAttributes.attrReverse : uiAttributes.attrNormal);
  }
  // The last case leaves a request of 4 in this global.
  printRequest = 0;
}

}  // namespace
