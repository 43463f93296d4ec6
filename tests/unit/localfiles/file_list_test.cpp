#include "localfiles/file_list_screen.h"

#include <algorithm>
#include <string>

#include "localfiles/file_ops.h"
#include "platform/printer.h"
#include "screen_fixture.h"

namespace {

const std::string kHeader =
    "Valitse = RETURN, P\x84\x84valinta = ALT-X, Apua = ALT-H, Maski = ALT-M";

class FileListTest : public ScreenTest {
 protected:
  ShortStr result;
  void Run(uint16_t mode = kListAtOnce, const char* prompt = "") {
    FileListScreen(result, prompt, mode);
  }
  // The header's free space, read by the program between the readings before and after
  // (other programs may write to the same disk meanwhile): the figure shown lies between
  // the two, in the unit they share.
  static bool ShowsFreeSpaceBetween(const std::string& shown, double before, double after) {
    const std::string low = FreeSpaceText(std::min(before, after)).str();
    const std::string high = FreeSpaceText(std::max(before, after)).str();
    if (shown == low || shown == high) return true;
    auto figure = [](const std::string& text) { return std::stoull(text.substr(7)); };
    return low.back() == high.back() && shown.back() == low.back() &&
           shown.compare(0, 7, "Tilaa: ") == 0 && figure(low) <= figure(shown) &&
           figure(shown) <= figure(high);
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (int i = 1; i <= NameListUsed(); ++i) out.push_back(NameListEntry(i).str());
    return out;
  }
};

TEST_F(FileListTest, ListsFilesThenDirectoriesWithHeaderMarksAndDetails) {
  MakeHostFile("b.txt", std::string(2048, 'b'));
  MakeHostFile("a.txt", std::string(3072, 'a'));
  MakeHostFile("c.dat", "c");
  MakeHostFile("d.dat", "d");
  MakeHostFile("e.dat", "e");
  MakeHostFile("f.dat", "f");
  MakeHostFile(".hidden", "h");
  MakeHostDir("sub");
  const UiAttributes& a = uiAttributes;
  const double freeBefore = DiskFreeKilobytes();
  Script({
      {[] { return RowHas(1, "Tilaa: "); },
       {Alt('V')},
       [&] {
         EXPECT_EQ(Row(1).substr(0, 60), kHeader.substr(0, 60));
         EXPECT_EQ(ScreenAttr(1, 1), a.attrReverse);
         std::string row1 = Row(1);
         EXPECT_PRED3(ShowsFreeSpaceBetween, row1.substr(67), freeBefore, DiskFreeKilobytes());
         EXPECT_EQ(Row(2), "Hakemisto :  D:\\");
         EXPECT_EQ(Row(3), "Maski     :  *.*" + std::string(14, ' ') + "Tiedosto     : A.TXT");
         EXPECT_EQ(Row(4), "");
         EXPECT_EQ(Row(5), "A.TXT          B.TXT          C.DAT          D.DAT          E.DAT");
         EXPECT_EQ(Row(6), "F.DAT          SUB");
         EXPECT_EQ(CellAttr(1), a.attrReverse);  // the highlight
         EXPECT_EQ(CellAttr(2), a.attrBright);
         EXPECT_EQ(CellAttr(7, 5), a.attrNormal);  // a directory
       }},
      // ALT-V marked A.TXT and moved on to B.TXT.
      {[] { return RowHas(3, "Tiedosto     : B.TXT"); },
       {Alt('S')},
       [&] { EXPECT_EQ(CellAttr(1), a.attrBrightUnderline); }},
      {[] { return RowHas(25, "byte"); },
       {kKeyEnd},
       [&] {
         std::string details = Row(25);
         EXPECT_EQ(details.substr(0, 22), "B.TXT              A  ");
         EXPECT_EQ(details.substr(24, 1) + details.substr(27, 1), "..");
         EXPECT_EQ(details.substr(details.size() - 30), " 2048 byte        3k        5k");
       }},
      {[] { return RowHas(3, "Alihakemisto : SUB"); }, {kKeyHome, kKeyDown}},
      {[] { return RowHas(3, "Tiedosto     : F.DAT"); }, {kKeyDown, kKeyRight}},
      {[] { return RowHas(3, "Alihakemisto : SUB"); }, {kKeyLeft, kKeyLeft}},
      {[] { return RowHas(3, "Tiedosto     : E.DAT"); }, {kKeyUp, kKeyHome, kKeyRight, kKeyEnter}},
  });
  Run();
  EXPECT_EQ(result.str(), "B.TXT");
  EXPECT_EQ(lastKey, kKeyEnter);
  EXPECT_EQ(Names(), std::vector<std::string>{"A.TXT"});
}

TEST_F(FileListTest, HiddenFilesOnlyWithDetailsAndAPickerKeepsOnlyTheShownDirectorysMarks) {
  MakeHostFile("a.txt", "a");
  MakeHostFile(".hidden", "h");
  MakeHostDir("sub");
  MakeHostFile("sub/x.txt", "x");
  MakeHostFile("sub/y.txt", "y");
  Script({
      {[] { return RowHas(6, "A.TXT"); },
       {Alt('V'), Alt('S'), Alt('I')},
       [] { EXPECT_FALSE(ScreenHas("HIDDEN~1")); }},
      // ALT-I emptied the list and read again, now with the hidden file.
      {[] { return RowHas(6, "HIDDEN~1"); },
       {Alt('V'), kKeyEnd, kKeyEnter},
       [] { EXPECT_EQ(NameListUsed(), 0); }},
      {[] { return RowHas(2, "D:\\SUB"); },
       {kKeyRight, kKeyRight, kKeyHome, Alt('V'), kKeyEnter},
       [] { EXPECT_EQ(Row(6), "X.TXT          Y.TXT          \\              .."); }},
  });
  Run(kListAtOnce, "Valitse l\x84hetett\x84v\x84(t) tiedosto(t)!");
  EXPECT_EQ(result.str(), "Y.TXT");
  EXPECT_EQ(Names(), std::vector<std::string>{"X.TXT"});
  ShortStr here;
  DosGetCurrentDirectory(0, here);
  EXPECT_EQ(here, "D:\\SUB") << "the picker leaves the user where they went";
}

TEST_F(FileListTest, TypedNameModesAndTheEmptyDirectory) {
  ClearNameList();
  AppendToNameList(ShortStr("OLD.TXT"));
  Script({{[] { return RowHas(3, "Valitse l\x84hetett\x84v\x84(t) tiedosto(t)! >"); },
           Keys({Typed("report.txt"), {kKeyEnter}}),
           [] { EXPECT_EQ(Row(2), "Valitse n\x84yt\x94lt\x84 = ALT-Q"); }}});
  Run(kListAfterTyping, "Valitse l\x84hetett\x84v\x84(t) tiedosto(t)!");
  EXPECT_EQ(result.str(), "REPORT.TXT");
  EXPECT_EQ(lastKey, kKeyEnter);
  EXPECT_EQ(NameListUsed(), 0);

  result.clear();
  Script({
      {[] { return RowHas(3, "Valitse tiedosto josta nimet ker\x84t\x84\x84n. >"); }, {kKeyAltQ}},
      {[] { return RowHas(3, "Tiedostoja ei ole!"); },
       {kKeyEnter, Alt('V'), Alt('T'), Alt('D'), Alt('R'), kKeyAltX},
       [] { EXPECT_EQ(Row(4), "Valitse tiedosto josta nimet ker\x84t\x84\x84n."); }},
  });
  Run(kListNameFile, "ignored");
  EXPECT_EQ(result.str(), "");
  EXPECT_EQ(lastKey, kKeyAltX);
}

TEST_F(FileListTest, TwoStepCopyKeepsTimesAndGoesOnAfterAltX) {
  MakeHostFile("one.txt", "first file");
  MakeHostFile("two.txt", std::string(25000, '2'));
  MakeHostFile("three.txt", "third");
  MakeHostDir("target");
  // The time is midnight UTC, an even second, so it survives a passage through DOS time with its
  // two-second steps.
  struct timespec old[2] = {{0, UTIME_OMIT}, {946684800, 0}};  // 1.1.2000
  utimensat(AT_FDCWD, Host("one.txt").c_str(), old, 0);
  Script({
      {[] { return RowHas(5, "ONE.TXT"); }, {Alt('C'), Alt('V'), Alt('V'), Alt('C'), Alt('C')}},
      // Marked ONE and THREE (sorted: ONE THREE TWO); ALT-C in the source does nothing.
      {[] { return RowHas(4, "Kopioidaan hakemisto D:\\"); },
       {kKeyEnd, kKeyEnter},
       [] { EXPECT_EQ(Row(6).substr(0, 24), "ONE.TXT        THREE.TXT"); }},
      {[] { return RowHas(2, "D:\\TARGET"); },
       {Alt('V'), Alt('C')},
       [] { EXPECT_EQ(Row(4), "Kopioidaan hakemisto D:\\"); }},
      {[] { return RowHas(5, "ONE.TXT") && !RowHas(4, "Kopioidaan"); }, {kKeyAltX}},
  });
  Run();
  EXPECT_FALSE(copyPending);
  EXPECT_EQ(HostContent("target/ONE.TXT"), "first file");
  EXPECT_EQ(HostContent("target/THREE.TXT"), "third");
  // TWO.TXT was not marked and has to stay behind.
  EXPECT_FALSE(HostExists("target/TWO.TXT"));
  struct stat st;
  ASSERT_EQ(stat(Host("target/ONE.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 946684800);
}

TEST_F(FileListTest, DeletesMarkedFilesAfterAskingEach) {
  MakeHostFile("a.txt", "a");
  MakeHostFile("b.txt", "b");
  MakeHostFile("c.txt", "c");
  MakeHostDir("empty");
  Script({
      {[] { return RowHas(5, "A.TXT"); }, {Alt('V'), kKeyRight, Alt('V'), Alt('D')}},
      {[] { return Row(1) == "Tuhotaanko A.TXT (k/e)? >"; }, {'k'}},
      {[] { return Row(1) == "Tuhotaanko C.TXT (k/e)? >"; }, {'x', 'E'}},
      {[] { return RowHas(5, "B.TXT") && !RowHas(5, "A.TXT"); },
       {Alt('I'), kKeyEnd, Alt('D')},
       [] { EXPECT_EQ(Row(5), "B.TXT          C.TXT          EMPTY"); }},
      {[] { return Row(1) == "Poistetaanko alihakemisto EMPTY (k/e)? >"; }, {'K'}},
      {[] { return Row(5) == "B.TXT          C.TXT"; }, {kKeyAltX}},
  });
  Run();
  EXPECT_FALSE(HostExists("a.txt"));
  EXPECT_TRUE(HostExists("c.txt"));
  EXPECT_FALSE(HostExists("empty"));
}

TEST_F(FileListTest, RenameAndNewDirectoryRefusingADot) {
  MakeHostFile("old.txt", "o");
  Script({
      {[] { return RowHas(5, "OLD.TXT"); }, {Alt('R')}},
      {[] { return Row(1).rfind("Uusi nimi >OLD.TXT", 0) == 0; },
       Keys({{kKeyEnd}, std::vector<uint16_t>(7, kKeyBackspace), Typed("new.doc"), {kKeyEnter}})},
      {[] { return RowHas(5, "NEW.DOC"); }, Keys({{Alt('U')}, Typed("a.b"), {kKeyEnter}})},
      {[] { return Row(1) == "Uuden alihakemiston nimi >"; }, Keys({Typed("made"), {kKeyEnter}})},
      {[] { return RowHas(5, "MADE"); }, {kKeyAltX}},
  });
  Run();
  EXPECT_EQ(HostContent("NEW.DOC"), "o");
  struct stat st;
  EXPECT_EQ(stat(Host("MADE").c_str(), &st), 0);
  EXPECT_FALSE(HostExists("A.B"));
}

TEST_F(FileListTest, MasksWithDirectoriesAndDrivesAndErrorsShownAsNotices) {
  MakeHostDir("dos");
  MakeHostFile("dos/format.com", "f");
  MakeHostFile("dos/readme.txt", "r");
  MakeHostFile("top.com", "t");
  Script({
      {[] { return RowHas(5, "TOP.COM"); }, Keys({{Alt('M')}, Typed("\\dos\\*.com"), {kKeyEnter}})},
      {[] { return RowHas(2, "D:\\DOS"); }, Keys({{Alt('M')}, Typed("b:"), {kKeyEnter}}),
       [] {
         EXPECT_EQ(Row(3),
                   "Maski     :  *.COM" + std::string(12, ' ') + "Tiedosto     : FORMAT.COM");
         EXPECT_EQ(Row(5), "FORMAT.COM     \\              ..");
       }},
      {[] { return Row(1).rfind("IO-virhe 21! Jatka ESC", 0) == 0; }, {kKeyEsc}},
      {[] { return RowHas(3, "Maski     :  *.*"); },
       {kKeyEnd, kKeyLeft, kKeyEnter},
       [] { EXPECT_EQ(Row(2), "Hakemisto :  D:\\DOS"); }},
      {[] { return Row(2) == "Hakemisto :  D:\\"; }, {kKeyAltX}},
  });
  Run();
}

TEST_F(FileListTest, AMaskTypedWithSlashesChangesDirectoryAsWithBackslashes) {
  MakeHostDir("dos");
  MakeHostDir("dos/sub");
  MakeHostFile("dos/format.com", "f");
  MakeHostFile("top.com", "t");
  Script({
      {[] { return RowHas(5, "TOP.COM"); }, Keys({{Alt('M')}, Typed("/dos/*.com"), {kKeyEnter}})},
      {[] { return RowHas(2, "D:\\DOS"); }, Keys({{Alt('M')}, Typed("sub/"), {kKeyEnter}}),
       [] { EXPECT_EQ(Row(5), "FORMAT.COM     \\              ..             SUB"); }},
      {[] { return RowHas(2, "D:\\DOS\\SUB"); }, {kKeyAltX}},
  });
  Run();
}

TEST_F(FileListTest, ShowsAFileWhoseLastLineHasNoLineFeed) {
  std::string text;
  for (int i = 1; i <= 25; ++i) text += "line " + std::to_string(i) + "\r\n";
  text += "last without end";
  MakeHostFile("view.txt", text);
  MakeHostDir("sub");
  Script({
      {[] { return RowHas(5, "VIEW.TXT"); }, {kKeyRight, Alt('T'), kKeyLeft, Alt('T')}},
      {[] { return RowHas(25, "V\x84lily\x94nti jatkaa!"); }, Typed("x "),
       [] {
         EXPECT_EQ(Row(1), "line 1");
         EXPECT_EQ(Row(24), "line 24");
         EXPECT_EQ(Row(25),
                   std::string(14, ' ') +
                       "   ALT-jotakin = loppu. V\x84lily\x94nti jatkaa!  Tiedosto: VIEW.TXT");
         EXPECT_EQ(ScreenAttr(1, 1), uiAttributes.attrBright);
       }},
      {[] { return Row(1) == "line 25" && Row(3) == " [End Of File]"; },
       {kKeyEnter},
       [] {
         EXPECT_EQ(Row(2), "last without end");
         EXPECT_EQ(Row(3), " [End Of File]");
         EXPECT_EQ(ScreenAttr(1, 3), uiAttributes.attrReverse);
       }},
      {[] { return RowHas(5, "VIEW.TXT") && Row(25).empty(); }, {kKeyAltX}},
  });
  Run();
}

TEST_F(FileListTest, PrintsAFileToTheLpt1) {
  MakeHostFile("print.txt", "first\nsecond\r\nthird");
  // ResetPrinter follows each change of this option so that printing takes up the new destination.
  platformOptions.lpt1 = Host("lpt1.out");
  ResetPrinter();
  Script({{[] { return RowHas(5, "PRINT.TXT"); }, {Alt('P')}},
          {[] { return RowHas(5, "PRINT.TXT") && Row(25).empty(); }, {kKeyAltX}}});
  Run();
  // Printing may still be under way when the screen returns, so the output is waited for before it
  // is read.
  PrinterFlush(5000);
  // A bare line feed becomes CR LF, an existing CR LF is not doubled, and the last line gets the
  // line end it lacked.
  EXPECT_EQ(HostContent("lpt1.out"), "first\r\nsecond\r\nthird\r\n");

  // A printer command that fails is reported when the file has been handed over.
  platformOptions.lpt1 = "|cat >/dev/null; exit 3";
  ResetPrinter();
  Script({{[] { return RowHas(5, "PRINT.TXT"); }, {Alt('P')}},
          {[] { return Row(1).rfind("IO-virhe 160! Jatka ESC", 0) == 0; }, {kKeyEsc}},
          {[] { return RowHas(5, "PRINT.TXT") && Row(25).empty(); }, {kKeyAltX}}});
  Run();
  // The option is global, so it is cleared for the tests that follow.
  platformOptions.lpt1.clear();
  ResetPrinter();
}

TEST_F(FileListTest, AltASelectsEveryFileOfEveryPage) {
  for (int i = 0; i < 103; ++i) MakeHostFile("f" + std::to_string(1000 + i) + ".txt", "x");
  Script({
      {[] { return RowHas(25, "Koko hakemisto ei mahdu n\x84ytt\x94\x94n.  K\x84yt\x84 maskia."); },
       {Alt('A')},
       [] {
         EXPECT_EQ(Row(24).substr(60), "F1099.TXT");
         EXPECT_EQ(ScreenAttr(1, 25), uiAttributes.attrReverse);
         EXPECT_EQ(Row(25).substr(48), "    PgDn/PgUp: sivu 1/2");
       }},
      {[] { return CellAttr(2) == uiAttributes.attrBrightUnderline; },
       {kKeyPgDn},
       [] { EXPECT_EQ(NameListUsed(), 103); }},
      {[] { return RowHas(25, "sivu 2/2"); },
       {kKeyAltX},
       [] {
         EXPECT_EQ(Row(5), "F1100.TXT      F1101.TXT      F1102.TXT");
         EXPECT_EQ(ScreenAttr(16, 5), uiAttributes.attrBrightUnderline);  // 1 has the highlight
       }},
  });
  Run();
  EXPECT_EQ(NameListUsed(), 103);
  EXPECT_EQ(result.str(), "");
}

TEST_F(FileListTest, PagesOfALargeDirectoryEachBeginWithTheWaysOut) {
  // 230 files and 5 directories in a subdirectory: "\" and ".." head every page, the grid
  // and the notice stay, and every entry is on some page.
  MakeHostDir("big");
  for (int i = 0; i < 230; ++i) MakeHostFile("big/f" + std::to_string(1000 + i) + ".txt", "x");
  for (int i = 0; i < 5; ++i) MakeHostDir("big/sub" + std::to_string(i));
  ASSERT_EQ(DosChangeDirectory("BIG"), 0);
  Script({
      {[] { return RowHas(25, "sivu 1/3"); },
       {kKeyPgUp, kKeyPgDn},
       [] {
         EXPECT_EQ(Row(5).substr(0, 39), "\\              ..             F1000.TXT");
         EXPECT_EQ(Row(24).substr(60), "F1097.TXT");
       }},
      {[] { return RowHas(25, "sivu 2/3"); },
       {kKeyPgDn},
       [] { EXPECT_EQ(Row(5).substr(0, 39), "\\              ..             F1098.TXT"); }},
      {[] { return RowHas(25, "sivu 3/3"); },
       {kKeyPgDn, kKeyEnd},
       [] {
         EXPECT_EQ(Row(5).substr(0, 39), "\\              ..             F1196.TXT");
         EXPECT_EQ(Row(12), "F1229.TXT      SUB0           SUB1           SUB2           SUB3");
         EXPECT_EQ(Row(13), "SUB4");
       }},
      {[] { return RowHas(3, "Alihakemisto : SUB4"); }, {kKeyHome, kKeyRight, kKeyEnter}},
      {[] { return RowHas(2, "Hakemisto :  D:\\") && !RowHas(2, "BIG"); },
       {kKeyAltX},
       [] { EXPECT_EQ(Row(25), ""); }},
  });
  Run();
}

TEST(FreeSpaceText, KilobytesWhileTheyFitThenLargerUnits) {
  struct Case {
    double kilobytes;
    const char* text;
  } cases[] = {
      {0, "Tilaa: 0k"},
      {-5, "Tilaa: 0k"},
      {99999.4, "Tilaa: 99999k"},
      {99999.6, "Tilaa: 98M"},      // 100000k would end in column 81
      {78795116, "Tilaa: 76948M"},  // a disk of today
      {102400000, "Tilaa: 98G"},    // 100000M does not fit either
      {102400000.0 * 1.1, "Tilaa: 107G"},
      {1024.0 * 1024 * 99999, "Tilaa: 99999G"},
      {1024.0 * 1024 * 100000, "Tilaa: 98T"},
  };
  for (const Case& c : cases) {
    std::string text = FreeSpaceText(c.kilobytes).str();
    EXPECT_EQ(text, c.text) << c.kilobytes;
    EXPECT_LE(67 + text.size(), 80u) << text;  // from column 68 to 80 at most
  }
}

}  // namespace
