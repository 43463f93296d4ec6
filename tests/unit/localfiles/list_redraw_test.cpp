// What the file list screen shows again after a command has drawn over it.
#include "localfiles/file_list_screen.h"

#include "platform/platform_options.h"
#include "platform/printer.h"
#include "screen_fixture.h"

namespace {

const std::string kCut = "Koko hakemisto ei mahdu n\x84ytt\x94\x94n.  K\x84yt\x84 maskia.";

class ListRedrawTest : public ScreenTest {
 protected:
  ShortStr result;
  void Run() { FileListScreen(result, "", kListAtOnce); }
  void MakeFullDirectory() {
    for (int i = 0; i < 103; ++i) MakeHostFile("f" + std::to_string(1000 + i) + ".txt", "x");
  }
};

// The notice that names were left out is the only way to know it; a look at a file or at
// the help page must not take it away.
TEST_F(ListRedrawTest, TheCutNoticeComesBackAfterAFileAndTheHelpPage) {
  MakeFullDirectory();
  platformOptions.lpt1 = Host("lpt1.out");
  ResetPrinter();
  Script({
      {[] { return RowHas(25, kCut); }, {Alt('T')}},
      {[] { return RowHas(25, "[End Of File]") || RowHas(2, "[End Of File]"); }, Typed(" ")},
      {[] { return RowHas(3, "Tiedosto     : F1000.TXT"); },
       {Alt('H')},
       [] { EXPECT_TRUE(RowHas(25, kCut)) << "after ALT-T:\n"
                                          << Dump(); }},
      {[] { return !RowHas(1, "Valitse = RETURN"); }, {kKeyRight}},
      {[] { return RowHas(3, "Tiedosto     : F1001.TXT"); },
       {Alt('P')},
       [] { EXPECT_TRUE(RowHas(25, kCut)) << "after ALT-H:\n"
                                          << Dump(); }},
      {[] { return !RowHas(25, "Tulostetaan"); },
       {kKeyAltX},
       [] { EXPECT_TRUE(RowHas(25, kCut)) << "after ALT-P:\n"
                                          << Dump(); }},
  });
  Run();
  platformOptions.lpt1.clear();
  ResetPrinter();
}

// The mask is kept in the state file; ALT-X in its field is no new mask.
TEST_F(ListRedrawTest, AltXInTheMaskFieldKeepsTheMask) {
  MakeHostFile("a.txt", "a");
  MakeHostFile("b.dat", "b");
  savedState.localMask = "*.TXT";
  Script({
      {[] { return RowHas(5, "A.TXT") && !RowHas(5, "B.DAT"); }, {Alt('M')}},
      {[] { return !RowHas(3, "*.TXT"); }, {kKeyAltX}},
      {[] { return RowHas(3, "Maski     :  "); },
       {kKeyAltX},
       [] {
         EXPECT_TRUE(RowHas(3, "Maski     :  *.TXT   ")) << Dump();
         EXPECT_FALSE(RowHas(5, "B.DAT")) << Dump();
       }},
  });
  Run();
  EXPECT_EQ(savedState.localMask.str(), "*.TXT");
}

}  // namespace
