// Cursor movement, wrap, scrolling, erase, insert and delete on the shadow screen.
#include <cstring>

#include "engine_fixture.h"

using ScreenOps = EngineTest;

namespace {

// Bytes to feed and the cursor expected after them, column first, both counted from 1.
struct CursorCase {
  const char* input;
  int x, y;
};

}  // namespace

TEST_F(ScreenOps, CursorMovementIsClamped) {
  // With origin mode on, rows count from the top margin: in region 5 to 10, row 3 becomes 5 + 3 -
  // 1 = 7, and row 30 stops at 10. A count of 0 moves by one. With no tab stop left, a tab goes to
  // column 80.
  const CursorCase cases[] = {
      {"\x1b[999;999H", 80, 24},
      {"\x1b[10;1H\x1b[300B", 1, 24},
      {"\x1b[10;1H\x1b[300A", 1, 1},
      {"\x1b[10;5H\x1b[B", 5, 11},
      {"\x1b[10;5H\x1b[0A", 5, 9},
      {"\x1b[10;5H\x1b[200C", 80, 10},
      {"\x1b[10;5H\x1b[200D", 1, 10},
      {"\x1b[0;0H", 1, 1},
      {"\x1b[;7f", 7, 1},
      {"\x1b[5;10r\x1b[?6h\x1b[3;4H", 4, 7},
      {"\x1b[5;10r\x1b[?6h\x1b[30;4H", 4, 10},
      {"\x1b[5;10r\x1b[?6h\x1b[20A", 1, 5},
      {"\x1b[5;10r\x1b[?6h\x1b[20B", 1, 10},
      {"\x1b[5;10r\x1b[?6h\x1b[?6l", 1, 1},
      {"\x1b[5;10r", 1, 1},
      {"\x1b[1;5H\x08\x08\x08\x08\x08\x08", 1, 1},
      {"\x1b[1;5H\t", 9, 1},
      {"\x1b[1;75H\t", 80, 1},
      {"\x1b[1;3H\x1bH\x1b[1;1H\t", 3, 1},
      {"\x1b[1;1H\x1b[3g\t", 80, 1},
      {"\x1b[1;9H\x1b[g\x1b[1;1H\t", 17, 1},
  };
  for (const auto& c : cases) {
    // Each case needs a fresh engine, or the margins, origin mode and tab stops of one would reach
    // the next.
    SetUp();
    Feed(c.input);
    // The + 1 skips the leading ESC, which would upset the terminal that shows the message.
    EXPECT_EQ(Cursor(), std::make_pair(c.x, c.y)) << c.input + 1;
  }
}

TEST_F(ScreenOps, AutowrapPendsInColumn80) {
  // 'a' lands in column 79 and 'b' in column 80, where the cursor stays with the wrap owed. Only
  // the next printed character carries it out.
  Feed("\x1b[?7h\x1b[1;79Hab");
  EXPECT_EQ(Cursor(), std::make_pair(80, 1));
  EXPECT_EQ(work.wrap_pending, 1);
  Feed("c");
  EXPECT_EQ(Char(80, 1), 'b');
  EXPECT_EQ(Char(1, 2), 'c');
  EXPECT_EQ(Cursor(), std::make_pair(2, 2));

  Feed(
      "\x1b[24;80HX"
      "Y");  // wrap on the bottom margin scrolls
  EXPECT_EQ(Char(80, 23), 'X');
  EXPECT_EQ(Char(1, 24), 'Y');
  EXPECT_EQ(Char(1, 1), 'c');  // row 2 moved up to row 1
}

TEST_F(ScreenOps, WithoutAutowrapColumn80IsOverwritten) {
  // 'b', 'c' and 'd' all land in column 80 and the last one stays. Row leaves out trailing blanks,
  // as the shorter expectations in this file show.
  Feed("\x1b[1;79Habcd");
  EXPECT_EQ(Row(1), std::string(78, ' ') + "ad");
  EXPECT_EQ(Cursor(), std::make_pair(80, 1));
}

TEST_F(ScreenOps, WhatCancelsAPendingWrap) {
  struct {
    const char* between;
    bool cancels;
  } cases[] = {{"\r", true},  {"\x1b[C", true},   {"\x1b[A", true}, {"\x08", true},
               {"\t", false}, {"\x1b[1m", false}, {"\x1b[X", false}};
  // CUF has no column left to move to from 80, yet it still cancels the wrap. A tab, a rendition
  // and ECH leave it pending.
  for (const auto& c : cases) {
    SetUp();
    Feed("\x1b[?7h\x1b[5;80Hx");
    Feed(c.between);
    EXPECT_EQ(work.wrap_pending, c.cancels ? 0 : 1) << c.between;
  }
}

TEST_F(ScreenOps, LineFeedBelowTheRegionScrollsNothingButIndexDoes) {
  Feed("\x1b[5;20r");
  // Row n gets the nth letter, A to X, so a letter found later tells which row it came from.
  for (int row = 1; row <= 24; ++row)
    Feed("\x1b[" + std::to_string(row) + ";1H" + char('A' + row - 1));
  Feed("\x1b[24;1H\n");
  EXPECT_EQ(Cursor(), std::make_pair(1, 24));
  EXPECT_EQ(Row(5), "E");
  // The literal is split because D is a hex digit: written together, \x1bD would be read as one
  // escape.
  Feed(
      "\x1b"
      "D");  // IND on row 24, below the margin, scrolls the region
  EXPECT_EQ(Row(5), "F");
  // T came up from row 20, the bottom margin, which is now blank; U on row 21 lies outside the
  // region and stays.
  EXPECT_EQ(Row(19), "T");
  EXPECT_EQ(Row(20), "");
  EXPECT_EQ(Row(21), "U");
  Feed("\x1b[22;1H\n");
  EXPECT_EQ(Cursor(), std::make_pair(1, 23));  // below the region LF only moves down
  Feed("\x1b[2;1H\n\n\n\n");
  EXPECT_EQ(Cursor(), std::make_pair(1, 6));  // above the region it moves into it
}

TEST_F(ScreenOps, ReverseIndexScrollsTheRegionDown) {
  // RI on the top margin moves rows 3 to 5 down to 4 to 6, and what stood on row 6 is lost.
  Feed("\x1b[3;6r\x1b[3;1Htop\x1b[6;1Hbottom\x1b[3;1H\x1bM");
  EXPECT_EQ(Row(3), "");
  EXPECT_EQ(Row(4), "top");
  EXPECT_EQ(Row(6), "");  // bottom row scrolled out
  EXPECT_EQ(Cursor(), std::make_pair(1, 3));
}

TEST_F(ScreenOps, NewlineModeReturnsToColumnOne) {
  Feed("\x1b[20hab\ncd");
  EXPECT_EQ(Row(2), "cd");
  // With the mode off, LF keeps the column: the cursor stood in column 3 after "cd", so x follows
  // two blanks.
  Feed("\x1b[20l\nx");
  EXPECT_EQ(Row(3), "  x");
  Feed(
      "\x1b[5;5H\x1b"
      "E");  // NEL
  EXPECT_EQ(Cursor(), std::make_pair(1, 6));
}

TEST_F(ScreenOps, ScrollingRegionsThatDoNotFitAreIgnored) {
  for (const char* bad : {"\x1b[5;5r", "\x1b[1;30r", "\x1b[10;3r", "\x1b[24;24r"}) {
    SetUp();
    // A region that is accepted sends the cursor home, so a cursor still at 8, 8 shows that the
    // bad one had no effect at all.
    Feed("\x1b[3;20r\x1b[8;8H");
    Feed(bad);
    EXPECT_EQ(work.rullaus_alku, 3) << bad + 1;
    EXPECT_EQ(work.rullaus_loppu, 20) << bad + 1;
    EXPECT_EQ(Cursor(), std::make_pair(8, 8)) << bad + 1;
  }
  Feed("\x1b[0;0r");
  EXPECT_EQ(work.rullaus_alku, 1);
  EXPECT_EQ(work.rullaus_loppu, 24);
  Feed("\x1b[30;0r");  // top clamped to 24, bottom 24: not greater, ignored
  EXPECT_EQ(work.rullaus_alku, 1);
}

TEST_F(ScreenOps, InsertAndDeleteLinesInsideTheRegion) {
  Feed("\x1b[2;5r");
  for (int row = 1; row <= 6; ++row)
    Feed("\x1b[" + std::to_string(row) + ";1H" + std::to_string(row));
  // Rows 3 and 4 move down one, the 5 falls out at the bottom margin, and the cursor goes from
  // column 4 to column 1.
  Feed("\x1b[3;4H\x1b[L");
  EXPECT_EQ(Row(2), "2");
  EXPECT_EQ(Row(3), "");
  EXPECT_EQ(Row(4), "3");
  EXPECT_EQ(Row(5), "4");
  EXPECT_EQ(Row(6), "6");  // outside the region
  EXPECT_EQ(Cursor(), std::make_pair(1, 3));
  // Rows 3 and 4 hold nothing and "3". Deleting both brings the "4" up from row 5 and leaves two
  // blank rows above the margin.
  Feed("\x1b[2M");
  EXPECT_EQ(Row(3), "4");
  EXPECT_EQ(Row(4), "");
  EXPECT_EQ(Row(5), "");
  // A count larger than the region clears it to its bottom margin and no further.
  Feed("\x1b[2;1H\x1b[999L");
  for (int row = 2; row <= 5; ++row) EXPECT_EQ(Row(row), "") << row;
  EXPECT_EQ(Row(1), "1");
  Feed("\x1b[6;1H\x1b[L");  // below the region: nothing
  EXPECT_EQ(Row(6), "6");
}

TEST_F(ScreenOps, InsertLineAtTheBottomMarginErasesTheRow) {
  // 35 is the code of '#', which makes erased cells visible. On the bottom margin there is no row
  // to shift down, so the row is erased instead.
  Feed("\x1b[>35s\x1b[24;10Hbottom\x1b[L");
  EXPECT_EQ(Row(24), std::string(80, '#'));  // erased cells, with erase_char
  Feed("\x1b[23;1Habove\x1b[23;1H\x1b[L");
  EXPECT_EQ(Row(23), "");  // a scroll makes blank cells
  EXPECT_EQ(Row(24), "above");
}

TEST_F(ScreenOps, InsertAndDeleteCharacters) {
  // The insert leaves the cursor in column 3, so the delete that follows takes the two new blanks
  // and the c.
  Feed("\x1b[1;1Habcdef\x1b[1;3H\x1b[2@");
  EXPECT_EQ(Row(1), "ab  cdef");
  Feed("\x1b[3P");
  EXPECT_EQ(Row(1), "abdef");
  // Only columns 79 and 80 remain, so an insert of 5 pushes out two characters and the row keeps
  // 78.
  Feed("\x1b[2;1H" + std::string(80, 'x') + "\x1b[2;79H\x1b[5@");
  EXPECT_EQ(Row(2), std::string(78, 'x'));
  Feed("\x1b[3;1H" + std::string(80, 'y') + "\x1b[3;80H\x1b[P");
  EXPECT_EQ(Row(3), std::string(79, 'y'));
  Feed("\x1b[4;1Hline\x1b[4;1H\x1b[999P");
  EXPECT_EQ(Row(4), "");
}

TEST_F(ScreenOps, InsertModeShiftsTheRow) {
  // X and Y push "abc" to the right, giving "XYabc". With insert mode off again, Z overwrites the
  // a.
  Feed("\x1b[1;1Habc\x1b[1;1H\x1b[4hXY\x1b[4lZ");
  EXPECT_EQ(Row(1), "XYZbc");
}

TEST_F(ScreenOps, EraseDisplayAndLine) {
  // Fills the 24 terminal rows, puts a status line on row 25 that no erase may touch, and leaves
  // the cursor at column 40 of row 12. The cursor's own cell is erased in both directions: 39
  // characters survive on the left, or 40 on the right.
  auto fill = [&] {
    SetUp();
    for (int row = 1; row <= 24; ++row)
      Feed("\x1b[" + std::to_string(row) + ";1H" + std::string(80, 'o'));
    WriteTextAt(1, 25, 0x70, ShortStr("status"), 0);
    Feed("\x1b[12;40H");
  };
  fill();
  Feed("\x1b[J");
  EXPECT_EQ(Row(12), std::string(39, 'o'));
  EXPECT_EQ(Row(13), "");
  EXPECT_EQ(Row(11), std::string(80, 'o'));
  EXPECT_EQ(Row(25), "status");
  fill();
  Feed("\x1b[1J");
  EXPECT_EQ(Row(11), "");
  EXPECT_EQ(Row(12), std::string(40, ' ') + std::string(40, 'o'));
  fill();
  Feed("\x1b[2J");
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(Row(row), "") << row;
  EXPECT_EQ(Row(25), "status");
  EXPECT_EQ(Cursor(), std::make_pair(40, 12));
  fill();
  Feed("\x1b[K");
  EXPECT_EQ(Row(12), std::string(39, 'o'));
  fill();
  Feed("\x1b[1K");
  EXPECT_EQ(Row(12), std::string(40, ' ') + std::string(40, 'o'));
  fill();
  // 9 is no erase parameter, so neither of the last two sequences may touch row 13.
  Feed("\x1b[2K\x1b[9K\x1b[9J");
  EXPECT_EQ(Row(12), "");
  EXPECT_EQ(Row(13), std::string(80, 'o'));
}

TEST_F(ScreenOps, EraseDisplayFromTheStatusLineDoesNothing) {
  Feed("text");
  WriteTextAt(1, 25, 0x70, ShortStr("status"), 1);
  FeedString(ShortStr("\x1b[J"));
  EXPECT_EQ(Row(1), "text");
  EXPECT_EQ(Row(25), "status");
}

TEST_F(ScreenOps, EraseCharsRunsOnAndStopsAtTheLastCell) {
  Feed(
      "\x1b[3;78H\x1b[?7h"
      "abc");
  EXPECT_EQ(work.wrap_pending, 1);
  // Five cells from column 78 are the last three of row 3 and the first two of row 4: ECH does not
  // stop at the end of a row.
  Feed("\x1b[3;78H\x1b[5X");
  EXPECT_EQ(Row(3), "");
  Feed("\x1b[4;1Hdef\x1b[4;1H\x1b[X");
  EXPECT_EQ(Row(4), " ef");
  WriteTextAt(1, 25, 0x07, ShortStr("status line"), 0);
  // The empty text with a last argument of 1 only places the cursor on row 25. The huge count must
  // then stop at the screen's last cell and not run on at the top.
  WriteTextAt(1, 25, 0x07, ShortStr(""), 1);
  FeedString(ShortStr("\x1b[65535X"));
  EXPECT_EQ(Row(25), "");
  EXPECT_EQ(Row(4), " ef");
}

TEST_F(ScreenOps, EraseCharsKeepsAPendingWrap) {
  Feed("\x1b[?7h\x1b[2;80Hx\x1b[X");
  EXPECT_EQ(work.wrap_pending, 1);
  Feed("y");
  EXPECT_EQ(Char(1, 3), 'y');
}

TEST_F(ScreenOps, ErasedCellsWithEraseCharZeroReadBackAsZero) {
  Feed("abc\x1b[s\x1b[H\x1b[J");
  uint16_t cells[3];
  ReadScreen(cells, 3, 1, 1);
  // The attribute is the high byte and the character the low one: 0x0700 is character 0 in
  // attribute 07h, where a space would read 0x0720.
  EXPECT_EQ(cells[0], 0x0700);
  EXPECT_EQ(cells[2], 0x0700);
}

TEST_F(ScreenOps, SelectiveEraseSparesProtectedCells) {
  Feed(
      "\x1b[1;1Hab\x1b[1\"q"
      "CD\x1b[0\"q"
      "ef\x1b[7m\x1b[1;1H");
  Feed("\x1b[?K");
  EXPECT_EQ(Row(1), "  CD");
  EXPECT_EQ(Flags(3, 1) & 1, 1);
  EXPECT_EQ(work.selective_erase, 0);
  Feed("\x1b[K");  // an ordinary erase takes protected cells too
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Flags(3, 1), 0);

  // Parameter 2 ends protection just as 0 does: the q on row 5 is erased while the P stays.
  Feed(
      "\x1b[1\"q"
      "P\x1b[2\"q\x1b[5;1H\x1b[7mq\x1b[0m\x1b[?2J");
  EXPECT_EQ(Row(1), "P");
  EXPECT_EQ(Row(5), "");
  EXPECT_EQ(Attr(1, 5), 0x70);  // the selective erase keeps attributes
}

TEST_F(ScreenOps, RenditionsMapThroughTheAttributeTable) {
  // Renditions in one sequence apply from left to right: in 1;0;4 the 0 drops the bold, which
  // gives 0x01 and not 0x09. Colour 31 has no effect, so 1;31 is the same as 1.
  struct {
    const char* sgr;
    uint8_t attr;
  } cases[] = {{"\x1b[m", 0x07},        {"\x1b[1m", 0x0F},      {"\x1b[4m", 0x01},
               {"\x1b[1;4m", 0x09},     {"\x1b[5m", 0x87},      {"\x1b[7m", 0x70},
               {"\x1b[1;4;5;7m", 0xFE}, {"\x1b[1;7;22m", 0x70}, {"\x1b[4;5;24;25m", 0x07},
               {"\x1b[7;27m", 0x07},    {"\x1b[1;31m", 0x0F},   {"\x1b[1;0;4m", 0x01}};
  for (const auto& c : cases) {
    SetUp();
    Feed(std::string(c.sgr) + "x");
    EXPECT_EQ(Attr(1, 1), c.attr) << c.sgr + 1;
  }
}

TEST_F(ScreenOps, SaveAndRestoreCursor) {
  Feed(
      "\x1b[5;7H\x1b[1m\x1b[?7h\x1b)0\x0e\x1b"
      "7");
  // Position, rendition, auto-wrap and character set are all changed before ESC 8, so each check
  // below fails unless that item was restored.
  Feed(
      "\x1b[H\x1b[0m\x1b[?7l\x0f"
      "q\x1b"
      "8q");
  EXPECT_EQ(Char(1, 1), 'q');
  EXPECT_EQ(Char(7, 5), 0xC4);  // GL back to G1 (line drawing)
  EXPECT_EQ(Attr(7, 5), 0x0F);
  EXPECT_EQ(work.autowrap_mode, 1);
  EXPECT_EQ(Cursor(), std::make_pair(8, 5));
}

TEST_F(ScreenOps, LowerHalfMarkKeepsOnlyVerticalStrokes) {
  // After ESC # 4, l, k and x shrink to the vertical bar, and q and a, which have no stroke
  // downwards, become blanks. ESC # 5 brings the full corner and line back.
  Feed("\x1b(0\x1b#4lqkxa\x1b#5lq");
  EXPECT_EQ(Row(1), "\xb3 \xb3\xb3 \xda\xc4");
  Feed("\x1b[2;1H\x1b#;tnw\x1b#3x");
  EXPECT_EQ(Row(2), "\xb3\xb3\xb3\xb3");
}

TEST_F(ScreenOps, FlagsTravelWithTheirCells) {
  // The insert moves the protected P from column 1 to 3. Its flag must go along, and the new blank
  // in column 1 must have none.
  Feed("\x1b[1\"q\x1b[3;1HP\x1b[0\"q\x1b[3;1H\x1b[2@");
  EXPECT_EQ(Flags(3, 3) & 1, 1);
  EXPECT_EQ(Flags(1, 3), 0);
  Feed("\x1b[1;1H\x1bM");  // RI at the top scrolls the row down to 4
  EXPECT_EQ(Flags(3, 4) & 1, 1);
}

TEST_F(ScreenOps, SavedLinesGoToTheHostRingOnlyForAFullHeightRegion) {
  std::vector<uint8_t> ring(65536, 0xEE);
  FarPtr linePtr{ring.data(), 0xFFF0};  // the first line wraps from FFFFh to 0
  // The engine advances linePtr itself, so its offset tells how many lines were saved. The 0xEE
  // filler shows which bytes were written.
  SetScrollSave(linePtr, 1);
  Feed("\x1b[1;1H\x1b[1mfirst\x1b[0m\x1b[24;1H\n");
  // 80 cells of two bytes are 160; 0xFFF0 + 160 is 0x10090, which wraps to 0x0090 in 16 bits.
  EXPECT_EQ(linePtr.offset, uint16_t(0xFFF0 + 160));
  EXPECT_EQ(ring[0xFFF0], 'f');
  EXPECT_EQ(ring[0xFFF1], 0x0F);
  EXPECT_EQ(ring[0xFFF8], 't');
  EXPECT_EQ(ring[0x0000], 0x20);  // column 9, after the wrap to offset 0
  EXPECT_EQ(ring[0x008E], 0x20);  // column 80
  EXPECT_EQ(ring[0x008F], 0x07);
  EXPECT_EQ(ring[0x0090], 0xEE);  // nothing beyond the 160 bytes

  Feed(
      "\x1b"
      "D");  // IND never saves
  EXPECT_EQ(linePtr.offset, uint16_t(0xFFF0 + 160));
  Feed("\x1b[2;24r\x1b[24;1H\n");  // region not starting at row 1
  EXPECT_EQ(linePtr.offset, uint16_t(0xFFF0 + 160));
  // The region is full height again below, so only the switch can be what prevents the save.
  SetScrollSave(linePtr, 0);
  Feed("\x1b[r\x1b[24;1H\n");
  EXPECT_EQ(linePtr.offset, uint16_t(0xFFF0 + 160));
}

TEST_F(ScreenOps, FlushCopiesOnlyThePendingSpan) {
  Feed("ab");
  // Empties the dirty span, so that what it holds below comes from the one z alone. The end is
  // exclusive: cell 0 gives 0 to 1.
  videoMemory.dirtyStart = videoMemory.dirtyEnd = 0;
  videoMemory.cells[500] = 0x1234;  // not the engine's business until it changes that cell
  Feed("\x1b[1;1Hz");
  EXPECT_EQ(videoMemory.dirtyStart, 0);
  EXPECT_EQ(videoMemory.dirtyEnd, 1);
  EXPECT_EQ(videoMemory.cells[500], 0x1234);
  EXPECT_EQ(unsaved.pending_count, 0);
}
