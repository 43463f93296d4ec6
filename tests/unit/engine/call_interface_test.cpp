// The engine's call interface as the program's own screens use it.
#include <cstring>

#include "engine_fixture.h"

using CallInterface = EngineTest;

TEST_F(CallInterface, EmptyFeedStringChangesNothingNotEvenTheCursor) {
  Feed("ab");
  videoMemory.cursorX = 33;  // a stale hardware cursor must stay stale
  uint32_t generation = videoMemory.generation;
  FeedString(ShortStr(""));
  EXPECT_EQ(videoMemory.cursorX, 33);
  EXPECT_EQ(videoMemory.generation, generation);
}

TEST_F(CallInterface, FeedStringInterpretsAndPlacesTheCursor) {
  FeedString(ShortStr("xx\x1b[2J\x1b[Hok\x1b[5;7Hz\x1b[K"));
  EXPECT_EQ(Row(1), "ok");
  EXPECT_EQ(Row(5), "      z");
  EXPECT_EQ(videoMemory.cursorX, 8);
  EXPECT_EQ(videoMemory.cursorY, 5);
}

TEST_F(CallInterface, WriteTextAtCutsAtColumn80AndCanLeaveTheCursor) {
  Feed("\x1b[3;4H");
  WriteTextAt(75, 1, 0x1E, ShortStr("ABCDEFGHIJ"), 0);
  EXPECT_EQ(Row(1), std::string(74, ' ') + "ABCDEF");
  EXPECT_EQ(Attr(75, 1), 0x1E);
  EXPECT_EQ(Cursor(), std::make_pair(4, 3));

  WriteTextAt(0, 0, 0x07, ShortStr("hi"), 1);  // at the cursor, cursor after the text
  EXPECT_EQ(Row(3), "   hi");
  EXPECT_EQ(Cursor(), std::make_pair(6, 3));
  EXPECT_EQ(videoMemory.cursorX, 6);

  WriteTextAt(3, 30, 0x70, ShortStr("status"), 1);  // row 30 is row 25
  EXPECT_EQ(Row(25), "  status");
  EXPECT_EQ(Cursor(), std::make_pair(9, 25));

  WriteTextAt(70, 2, 0x07, ShortStr("0123456789ABCDEF"), 1);  // past 80: cursor at 80
  EXPECT_EQ(Cursor(), std::make_pair(80, 2));

  WriteTextAt(12, 7, 0x07, ShortStr(""), 1);  // empty text just places the cursor
  EXPECT_EQ(Cursor(), std::make_pair(12, 7));
  EXPECT_EQ(videoMemory.cursorY, 7);
}

TEST_F(CallInterface, WriteTextAtShowsControlBytesAsGlyphsWithoutTranslation) {
  WriteTextAt(1, 4, 0x07, ShortStr("\x1b[2J{"), 0);
  EXPECT_EQ(Char(1, 4), 0x1B);
  EXPECT_EQ(Char(5, 4), '{');  // no Finnish ä: WriteTextAt is not looked up
}

TEST_F(CallInterface, ReadScreenClampsCountAndStart) {
  uint16_t cells[2000];
  std::memset(cells, 0xAB, sizeof cells);
  WriteTextAt(1, 1, 0x07, ShortStr("Q"), 0);
  ReadScreen(cells, 0, 1, 1);  // count 0 copies one cell
  EXPECT_EQ(cells[0], 0x0751);
  EXPECT_EQ(cells[1], 0xABAB);

  std::vector<uint16_t> all(5000, 0xABAB);
  ReadScreen(all.data(), 5000, 1, 1);  // at most 2000 cells
  EXPECT_EQ(all[1999], 0x0720);
  EXPECT_EQ(all[2000], 0xABAB);

  std::vector<uint16_t> last(4, 0xABAB);
  ReadScreen(last.data(), 4, 80, 25);  // starts in the last cell: one cell
  EXPECT_EQ(last[0], 0x0720);
  EXPECT_EQ(last[1], 0xABAB);
}

TEST_F(CallInterface, WriteScreenRoundTripsThroughReadScreen) {
  uint16_t box[6] = {0x1FC9, 0x1FCD, 0x1FBB, 0x1FC8, 0x1FCD, 0x1FBC};
  WriteScreen(box, 3, 10, 5);
  WriteScreen(box + 3, 3, 10, 6);
  uint16_t back[3];
  ReadScreen(back, 3, 10, 6);
  EXPECT_EQ(back[2], 0x1FBC);
  EXPECT_EQ(Cell(11, 5), 0x1FCD);
  uint16_t cell = 0;
  Feed("\x1b[5;12H");
  ReadCellAtCursor(cell);
  EXPECT_EQ(cell, 0x1FBB);
}

TEST_F(CallInterface, HoldByteKeepsVideoMemoryUntilTheNextFlush) {
  hold = 1;
  Feed("held\r\n");
  EXPECT_EQ(Row(1), "");  // video memory untouched
  EXPECT_EQ(Cursor(), std::make_pair(1, 2));
  uint16_t cells[4] = {1, 2, 3, 4};
  ReadScreen(cells, 4, 1, 1);  // reads nothing while held
  EXPECT_EQ(cells[0], 1);
  hold = 0;
  Feed("x");
  EXPECT_EQ(Row(1), "held");
  EXPECT_EQ(Row(2), "x");
}

TEST_F(CallInterface, WriteTextAtUnderHoldLosesNothingWhenReleased) {
  hold = 1;
  Feed("\x1b[10;1Hterminal");
  WriteTextAt(1, 25, 0x70, ShortStr("status"), 0);
  hold = 0;
  Feed("!");
  EXPECT_EQ(Row(10), "terminal!");
  EXPECT_EQ(Row(25), "status");
}

TEST_F(CallInterface, SaveAndRestoreStateSwitchContexts) {
  Feed("\x1b[1;5m\x1b[3;20r\x1b[7;9H");
  EngineStateBlock terminal;
  SaveState(terminal);
  EXPECT_EQ(terminal.bytes[0], 162);
  EXPECT_EQ(terminal.bytes[1 + 44], 9);  // kursori_x
  EXPECT_EQ(terminal.bytes[1 + 45], 7);  // kursori_y
  EXPECT_EQ(terminal.bytes[1 + 42], 3);  // rullaus_alku
  EXPECT_EQ(terminal.bytes[1 + 47], 5);  // rendition: bold + blink

  Feed("\x1b[0m\x1b[r\x1b[H");
  RestoreState(terminal);
  EXPECT_EQ(Cursor(), std::make_pair(9, 7));
  EXPECT_EQ(work.current_attr, 0x8F);
  EXPECT_EQ(videoMemory.cursorX, 9);
}

TEST_F(CallInterface, RestoreStateOfAForeignBlockOnlyRederivesAttributes) {
  EngineStateBlock mine;
  SaveState(mine);
  EngineStateBlock foreign;
  std::memset(foreign.bytes, 0x55, sizeof foreign.bytes);
  foreign.bytes[0] = 200;
  work.blank_attr = 0x11;
  work.current_attr = 0x22;
  RestoreState(foreign);
  EngineStateBlock after;
  SaveState(after);
  EXPECT_EQ(after.bytes[1 + 77], 0x07);  // blank_attr derived anew
  after.bytes[1 + 77] = mine.bytes[1 + 77];
  after.bytes[1 + 46] = mine.bytes[1 + 46];
  EXPECT_EQ(std::memcmp(after.bytes, mine.bytes, sizeof mine.bytes), 0);
}

TEST_F(CallInterface, ReverseToggleThroughBlockByte17) {
  EngineStateBlock block;
  SaveState(block);
  block.bytes[17] ^= 8;
  RestoreState(block);
  EXPECT_EQ(work.blank_attr, 0x70);
  Feed("\x1b[2J");
  EXPECT_EQ(Attr(1, 1), 0x70);
}

TEST_F(CallInterface, DamagedBlockCannotPutTheEngineOutsideTheScreen) {
  EngineStateBlock block;
  SaveState(block);
  block.bytes[1 + 44] = 250;   // kursori_x
  block.bytes[1 + 45] = 0;     // kursori_y
  block.bytes[1 + 42] = 30;    // rullaus_alku
  block.bytes[1 + 43] = 2;     // rullaus_loppu
  block.bytes[1 + 47] = 0xFF;  // rendition beyond the attribute table
  block.bytes[1 + 16] = 0xF0;  // normal_reverse
  for (int i : {18, 22, 26, 30, 34, 38}) block.bytes[1 + i] = 0x77;  // unknown set numbers
  block.bytes[1 + 49] = 200;                                         // saved_x
  RestoreState(block);
  EXPECT_EQ(Cursor(), std::make_pair(80, 1));
  EXPECT_EQ(work.rullaus_alku, 1);
  EXPECT_EQ(work.rullaus_loppu, 24);
  Feed("\r[\xC4");
  EXPECT_EQ(Char(1, 1), 0x8E);  // unknown numbers fall back to the Finnish base set
  EXPECT_EQ(Char(2, 1), 'D');   // C4h through GR: entry 44h of the base set
  Feed(
      "\x1b"
      "8");  // DECRC of a saved column 200
  EXPECT_EQ(Cursor().first, 80);
}

TEST_F(CallInterface, CursorShapeFollowsTheScanLineTable) {
  SetCursorShape(8, 7);
  EXPECT_GT(videoMemory.cursorScanTop, videoMemory.cursorScanBottom);  // hidden
  SetCursorShape(6, 7);
  EXPECT_EQ(videoMemory.cursorScanTop, 12);
  EXPECT_EQ(videoMemory.cursorScanBottom, 13);
  SetCursorShape(0x10, 0x17);  // only the low four bits count
  EXPECT_EQ(work.cursor_top, 0);
  EXPECT_EQ(work.cursor_bottom, 7);
  Feed("\x1b[?25l");
  EXPECT_GT(videoMemory.cursorScanTop, videoMemory.cursorScanBottom);
  Feed("\x1b[?25h");
  EXPECT_EQ(videoMemory.cursorScanTop, 0);
}

TEST_F(CallInterface, HoldFlagHandsOutTheLeftSetReference) {
  EXPECT_EQ(leftSet[0] | leftSet[1] << 8, 0);  // slot G0
}

TEST_F(CallInterface, InitEngineTwiceDoesNothing) {
  Feed("\x1b)B\x0e");  // G1 := base set, GL := G1
  InitEngine();
  EXPECT_EQ(+work.GL.target, 1);
}
