// ListHostDirectory and the cursor against answers as zanto-vmshost sends them and
// hand-made odd ones, on a scripted host over a kernel pty.
#include <string>

#include "host_fixture.h"
#include "hostfiles/host_file_ops.h"

namespace {

// A names-only answer built by hand, ending in the NUL and the prompt. The s suffix on the last
// literal keeps the NUL; a plain literal would be cut there.
std::string Listing(const std::string& directory, const std::vector<std::string>& lines) {
  std::string s = "\r\nDirectory " + directory + "\r\n\r\n";
  for (const std::string& l : lines) s += l + "\r\n";
  return s + "\r\nTotal of " + std::to_string(lines.size()) + " files.\r\n\0$ "s;
}

TEST_F(HostFilesTest, RecordedListingFilesThenDirectoriesWithQuotaOnRowOne) {
  Directory(RecordedAnswer("directory.bin"));
  ListHostDirectory();
  // The fixture presses ALT-X when five seconds have gone by, so any other lastKey shows that the
  // listing came to its own end.
  ASSERT_NE(lastKey, kKeyAltX) << Dump();
  // Blocks of 512 bytes halve into kB: 8 used and 9992 available of 10000 give 4, 4996 and 5000.
  EXPECT_EQ(Row(1), "Kaikkiaan 5000 kB  varattu 4 kB  tilaa 4996 kB  A p u a = ALT-H");
  EXPECT_EQ(ScreenAttr(1, 1), uiAttributes.attrReverse);
  EXPECT_EQ(Row(2), "Hakemisto DUA0:[USER]");
  EXPECT_EQ(Row(3), "Tiedosto  A.TXT;2");
  EXPECT_EQ(Row(4), "Maski     *.*;*");
  EXPECT_EQ(currentDirectoryText.str(), "DUA0:[USER]");
  EXPECT_EQ(hostManager.homeDir.str(), "USER");
  const char* expected[2][4] = {{"A.TXT;2", "A.TXT;1", "B.DAT;1", "DOS.TXT;1"},
                                {"EMPTY", "SUB", "", ""}};
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(GridText(c, r), expected[r - 1][c - 1]) << c << "," << r;
  // Grid row 1 is screen row 6 and a cell is 20 columns wide, so screen columns 1, 21, 41 and 61
  // begin cells 1 to 4.
  EXPECT_EQ(ScreenAttr(1, 6), uiAttributes.attrReverse);  // the cursor
  EXPECT_EQ(ScreenAttr(21, 6), uiAttributes.attrBright);  // a file
  EXPECT_EQ(ScreenAttr(1, 7), uiAttributes.attrNormal);   // a directory
  EXPECT_EQ(hostManager.lastRow, 2);
  // Row 2 has two names, yet its last column is 4: SUB also owns the empty cells to its right.
  EXPECT_EQ(hostManager.lastCol, 4);
  // The whole exchange: SHOW DEFAULT is not asked, because the listing's heading already names the
  // directory.
  EXPECT_EQ(host.Commands(),
            (std::vector<std::string>{"DIRECTORY/columns=1/width=filename=1 *.*;*", "SHOW QUOTA"}));

  // The cursor: the last row is filled with its last cell; rows and columns wrap.
  struct Move {
    uint16_t key;
    int col, row;
    const char* row3;
  } moves[] = {
      {kKeyEnd, 4, 2, "R e t u r n i l l a  alihakemistoon SUB"},
      {kKeyRight, 4, 2, "R e t u r n i l l a  alihakemistoon SUB"},  // not beyond the last row
      {kKeyDown, 4, 1, "Tiedosto  DOS.TXT;1"},
      {kKeyUp, 4, 2, "R e t u r n i l l a  alihakemistoon SUB"},
      {kKeyLeft, 3, 2, "R e t u r n i l l a  alihakemistoon SUB"},
      {kKeyLeft, 2, 2, "R e t u r n i l l a  alihakemistoon SUB"},
      {kKeyLeft, 1, 2, "R e t u r n i l l a  alihakemistoon EMPTY"},
      {kKeyLeft, 4, 1, "Tiedosto  DOS.TXT;1"},
      {kKeyRight, 1, 2, "R e t u r n i l l a  alihakemistoon EMPTY"},
      {kKeyHome, 1, 1, "Tiedosto  A.TXT;2"},
      {kKeyLeft, 1, 1, "Tiedosto  A.TXT;2"},  // not before the first cell
  };
  // Each move starts where the one before ended, so the order of the table matters. LEFT from (1,
  // 2) wraps to (4, 1), and DOWN from row 2 wraps to row 1 in the same column.
  for (const Move& m : moves) {
    MoveHostCursor(m.key);
    EXPECT_EQ(hostManager.curCol, m.col) << m.row3;
    EXPECT_EQ(hostManager.curRow, m.row) << m.row3;
    EXPECT_EQ(Row(3), m.row3);
  }
  EXPECT_EQ(ScreenAttr(1, 7), uiAttributes.attrNormal);  // EMPTY restored after the cursor left
  MoveHostCursor(kKeyEnd);
  EXPECT_EQ(hostManager.pendingCommand.str(), "SET DEFAULT [.SUB]\r");
  EXPECT_TRUE(hostManager.currentName == "SUB");
  EXPECT_FALSE(hostManager.currentIsFile);
}

TEST_F(HostFilesTest, SizesAndDatesOnRowTwentyFive) {
  // Must be set before the listing, since it chooses the command with /size/date.
  savedState.showDetails = 1;
  Directory(RecordedAnswer("directory_size_date.bin"));
  ListHostDirectory();
  ASSERT_NE(lastKey, kKeyAltX) << Dump();
  EXPECT_EQ(host.Commands()[0], "DIRECTORY/columns=1/width=filename=1/size/date *.*;*");
  EXPECT_TRUE(hostManager.listedWithSizes);
  // 2 + 1 + 0 + 1 blocks of files: 2048 bytes, 2k.
  EXPECT_EQ(Row(25), "A.TXT;2          21-DEC-2000  10:52       1024 byte        0k         2k");
  // The cell keeps the time to the hundredth although row 25 shows hours and minutes only.
  EXPECT_EQ(CurrentCell().entry.time.str(), "10:52:11.25");
  EXPECT_EQ(GridText(1, 2), "EMPTY");
  EXPECT_EQ(GridText(2, 2), "SUB");
}

TEST_F(HostFilesTest, TheListingEndsAtTheNulHoweverTheTotalsEnd) {
  // VMS prints nothing after its totals; with sizes the reader takes the line after the
  // totals as their size line, and the NUL ends it. Hosts that print an empty line more
  // are read the same.
  struct Case {
    const char* what;
    // Drives both showDetails and the size lines in the answer, which have to match: with sizes
    // the reader takes the line after a name as its size.
    bool sizes;
    const char* end;
  } cases[] = {
      {"VMS, sizes", true, "\r\nTotal of 2 files, 15 blocks.\r\n"},
      {"VMS, names only", false, "\r\nTotal of 2 files.\r\n"},
      {"an empty line after the totals, sizes", true, "\r\nTotal of 2 files, 15 blocks.\r\n\r\n"},
      {"an empty line after the totals, names only", false, "\r\nTotal of 2 files.\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    savedState.showDetails = c.sizes ? 1 : 0;
    std::string sizes1 = c.sizes ? "      12  21-DEC-2000 10:52:11.25\r\n" : "";
    std::string sizes2 = c.sizes ? "       3  22-DEC-2000 11:00:00.00\r\n" : "";
    Directory("\r\nDirectory DUA0:[USER]\r\n\r\nA.TXT;1\r\n" + sizes1 + "SUB.DIR;1\r\n" + sizes2 +
              c.end + "\0$ "s);
    ListHostDirectory();
    ASSERT_NE(lastKey, kKeyAltX) << Dump();
    EXPECT_EQ(GridText(1, 1), "A.TXT;1");
    EXPECT_EQ(GridText(2, 1), "SUB");
    // The cursor is on A.TXT;1: 12 blocks of 512 bytes are 6144.
    EXPECT_EQ(CurrentCell().entry.sizeBytes, c.sizes ? 6144 : 0);
    EXPECT_EQ(CurrentCell().entry.date.str(), c.sizes ? "21-DEC-2000" : "");
    EXPECT_EQ(Row(1).substr(0, 10), "Kaikkiaan ");  // SHOW QUOTA came after the listing
    EXPECT_EQ(host.Commands().back(), "SHOW QUOTA");
  }
}

TEST_F(HostFilesTest, NothingMatchedShowsTheEmptyDirectory) {
  struct Case {
    // What SHOW DEFAULT answers: with nothing matched, the directory's name on row 2 is taken from
    // there.
    const char* defaultDirectory;
    const char* cells[3];
  } cases[] = {
      {"DUA0:[USER]", {"", "", ""}},
      {"DUA0:[USER.SUB]", {"\\", "..", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defaultDirectory);
    Directory(RecordedAnswer("directory_nofiles.bin"));
    host.answers["SHOW DEFAULT"] = Shown("\r\n  "s + c.defaultDirectory + "\r\n\0$ "s);
    ListHostDirectory();
    ASSERT_NE(lastKey, kKeyAltX) << Dump();
    EXPECT_EQ(Row(2), std::string("Hakemisto ") + c.defaultDirectory);
    EXPECT_EQ(Row(4).substr(32), " Hakemisto on tyhj\x84");
    for (int col = 1; col <= 3; ++col) EXPECT_EQ(GridText(col, 1), c.cells[col - 1]);
    EXPECT_EQ(hostManager.lastRow, 1);
    // The comparison with 0 asks whether the first expected cell is an empty string. An empty grid
    // counts as being on a file; otherwise the cursor stands on \, a directory.
    EXPECT_TRUE(hostManager.currentIsFile == (c.cells[0][0] == 0));
  }
}

TEST_F(HostFilesTest, LongNamesSpanColumnsAndTheTwentiethRowIsNeverUsed) {
  // 45 characters need three cells of 20 columns, which puts B.C;1 in the fourth.
  const std::string long45 = std::string(43, 'L') + ";1";
  std::vector<std::string> names = {long45, "B.C;1"};
  // 72 names fill 18 rows of four, so ONE.MORE;1 and SUB have to go to the next page.
  for (int i = 0; i < 72; ++i) names.push_back("F" + std::to_string(i) + ".TXT;1");  // rows 2..19
  names.push_back("ONE.MORE;1");
  names.push_back("SUB.DIR;1");
  Directory(Listing("DUA0:[USER]", names));
  ListHostDirectory();
  ASSERT_NE(lastKey, kKeyAltX) << Dump();
  EXPECT_TRUE(hostManager.gridFull);
  EXPECT_EQ(hostManager.lastRow, kGridRows);
  EXPECT_EQ(
      Row(25),
      "Koko hakemisto ei mahdu n\x84ytt\x94\x94n.  K\x84yt\x84 maskia.    PgDn/PgUp: sivu 1/2");
  EXPECT_EQ(GridText(4, 1), "B.C;1");
  EXPECT_EQ(GridText(4, 19), "F71.TXT;1");
  // Screen row 24 is grid row 19; a twentieth would fall on row 25, where the message stands.
  EXPECT_EQ(Row(24).find("ONE.MORE"), std::string::npos);
  // The rest is on the next page (this top directory has no "\" nor "..").
  EXPECT_FALSE(TurnHostPage(-1));
  ASSERT_TRUE(TurnHostPage(1));
  EXPECT_EQ(GridText(1, 1), "ONE.MORE;1");
  EXPECT_EQ(GridText(2, 1), "SUB");
  EXPECT_EQ(Row(25).substr(48), "    PgDn/PgUp: sivu 2/2");
  EXPECT_FALSE(TurnHostPage(1));
  ASSERT_TRUE(TurnHostPage(-1));
  EXPECT_EQ(Row(3), "Tiedosto  " + long45);
  // From the long name the cursor moves right twice before it leaves it.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Row(3), "Tiedosto  " + long45) << i;
    MoveHostCursor(kKeyRight);
  }
  EXPECT_EQ(Row(3), "Tiedosto  B.C;1");
}

TEST_F(HostFilesTest, EveryPageOfMoreSubdirectoriesThanTheGridHoldsBeginsWithTheWaysOut) {
  std::vector<std::string> names = {"ONLY.TXT;1"};
  // 501 names with 74 to a page need seven pages: six full ones take 444 and 57 are left.
  for (int i = 0; i < 500; ++i) names.push_back("D" + std::to_string(i) + ".DIR;1");
  Directory(Listing("DUA0:[USER.TOP]", names));
  ListHostDirectory();
  ASSERT_NE(lastKey, kKeyAltX) << Dump();
  EXPECT_TRUE(hostManager.gridFull);
  EXPECT_EQ(GridText(1, 1), "\\");
  EXPECT_EQ(GridText(2, 1), "..");
  EXPECT_EQ(GridText(3, 1), "ONLY.TXT;1");
  EXPECT_EQ(GridText(4, 1), "D0");
  EXPECT_EQ(GridText(4, 19), "D72");  // 76 cells: "\\", "..", a file and 73 directories
  EXPECT_EQ(Row(25), kGridFullText + std::string("    PgDn/PgUp: sivu 1/7"));
  // 74 names a page after the first: D73 .. D146 on the second, D439 .. D499 on the last.
  ASSERT_TRUE(TurnHostPage(1));
  EXPECT_EQ(GridText(1, 1), "\\");
  EXPECT_EQ(GridText(3, 1), "D73");
  EXPECT_EQ(GridText(4, 19), "D146");
  // From page 2 to page 7. Pages 1 to 6 hold the file and D0 to D442, so the last begins with
  // D443.
  for (int i = 0; i < 5; ++i) TurnHostPage(1);
  EXPECT_EQ(GridText(2, 1), "..");
  EXPECT_EQ(GridText(3, 1), "D443");
  EXPECT_EQ(Row(25).substr(48), "    PgDn/PgUp: sivu 7/7");
  // RETURN on ".." there goes up.
  MoveHostCursor(kKeyRight);
  EXPECT_EQ(Row(3), "R e t u r n i l l a  edelliseen hakemistoon");
  EXPECT_EQ(hostManager.pendingCommand.str(), "SET DEFAULT [-]\r");
}

TEST_F(HostFilesTest, AMarkStaysWithItsNameAcrossThePages) {
  std::vector<std::string> names;
  for (int i = 0; i < 150; ++i) names.push_back("F" + std::to_string(100 + i) + ".DAT;1");
  Directory(Listing("DUA0:[USER.BIG]", names));
  ListHostDirectory();
  ASSERT_NE(lastKey, kKeyAltX) << Dump();
  ASSERT_EQ(GridText(3, 1), "F100.DAT;1");
  MoveHostCursor(kKeyRight);
  MoveHostCursor(kKeyRight);
  ASSERT_EQ(Row(3), "Tiedosto  F100.DAT;1");
  ToggleHostMark();
  EXPECT_EQ(NameListUsed(), 1);
  ASSERT_TRUE(TurnHostPage(1));
  EXPECT_EQ(GridText(3, 1), "F174.DAT;1");
  ASSERT_TRUE(TurnHostPage(-1));
  // The page turns put the cursor back on the first cell, so column 41 shows the mark's own
  // attribute and not the cursor's.
  EXPECT_EQ(ScreenAttr(41, 6), uiAttributes.attrBrightUnderline);
  EXPECT_EQ(ScreenAttr(61, 6), uiAttributes.attrBright);
  EXPECT_EQ(selectedBytes, 0u);  // no sizes listed
  EXPECT_EQ(NameListEntry(1).str(), "F100.DAT;1");
}

TEST_F(HostFilesTest, OddLinesAreCutAndFilteredNeverFollowed) {
  std::string wide = "WIDE;1" + std::string(400, 'X');   // a line longer than any buffer
  // The control byte, the bytes from 0x7F up, the comma and the blanks go, which leaves
  // NOISY.TXT;1. A hex escape takes in every hex digit after it, so the character that follows one
  // here must not be 0-9 or A-F.
  std::string noisy = "\x01N\xFFO\x9bI, S Y.T\x7fXT;1";  // bytes outside the host's set drop out
  Directory("\r\nDirectory DUA0:<USER.SUB>\r\n" + wide + "\r\n" + noisy + "\r\nX.DIR;1\r\n\0$ "s);
  ListHostDirectory();
  ASSERT_NE(lastKey, kKeyAltX) << Dump();
  // Of the 406 characters 80 show, WIDE;1 and 74 of the X's. They fill grid row 1, so the next
  // name starts row 2.
  EXPECT_EQ(CurrentCell().length, kHostNameMax);
  EXPECT_EQ(Row(6), ("WIDE;1" + std::string(74, 'X')));
  EXPECT_EQ(GridText(1, 2), "NOISY.TXT;1");
  // In a directory written with angle brackets the directory changes use them too.
  struct Move {
    uint16_t key;
    const char* command;
  } moves[] = {{kKeyRight, "SET DEFAULT <USER>\r"},
               {kKeyRight, "SET DEFAULT <->\r"},
               {kKeyRight, "SET DEFAULT <.X>\r"}};
  // Down to NOISY.TXT;1; to its right in row 2 stand \, .. and X, in that order.
  MoveHostCursor(kKeyDown);
  for (const Move& m : moves) {
    MoveHostCursor(m.key);
    EXPECT_EQ(hostManager.pendingCommand.str(), m.command);
    EXPECT_FALSE(hostManager.currentIsFile);
  }
}

TEST_F(HostFilesTest, AHostThatNeverSendsTheNulIsLeftWithAltX) {
  // The answer stops after B.TXT;1 with neither totals nor NUL, so the reader goes on waiting for
  // more.
  Directory("\r\nDirectory DUA0:[USER]\r\nA.TXT;1\r\nB.TXT;1\r\n");
  // 300 ms from SetUp, long before the fixture's five-second limit, which would press ALT-X too
  // but report a failure.
  altXWhen = [this] {
    return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300);
  };
  ListHostDirectory();
  EXPECT_EQ(lastKey, kKeyAltX);
  EXPECT_EQ(host.Commands().size(), 1u);  // nothing more was asked
}

}  // namespace
