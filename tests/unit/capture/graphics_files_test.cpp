// The file commands while the host's vector picture is up: the text screen is held back
// from the display then, so a name prompt could be neither seen nor edited.
#include "capture_fixture.h"

namespace {

// GS, a vector, and alpha text: terminal mode is in graphics mode.
const std::string kPicture = "\x1D\x20\x60\x20\x40\x3F\x7F\x3F\x7F\x1FHELLO";

struct GraphicsFilesTest : CaptureTest {
  static std::function<bool()> InGraphics() {
    return [] { return graphicsMode != 0; };
  }
};

TEST_F(GraphicsFilesTest, ACommandThatWouldPromptForAFileRingsTheBellAndOpensNothing) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
  } cases[] = {
      {"ALT-W", {kAltW}}, {"ALT-O W", {kAltO, uint16_t(0x1100 | 'w')}}, {"ALT-M", {kAltM}},
      {"ALT-R", {kAltR}}, {"ALT-O M", {kAltO, uint16_t(0x3200 | 'm')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int bells = screen.bells;
    std::vector<uint16_t> keys = c.keys;
    // What a user types at a prompt no one can see goes to the host instead.
    for (uint16_t k : Typed("GG.TXT\r1")) keys.push_back(k);
    keys.push_back(kKeyAltX);
    Script({{Always(), {}}, {HostSays(kPicture), {}}, {InGraphics(), keys}});
    TerminalMode(0);
    EXPECT_FALSE(savedState.captureOpen || savedState.sendOpen);
    EXPECT_FALSE(Exists("GG.TXT"));
    EXPECT_FALSE(Exists("G"));
    EXPECT_FALSE(Exists("T"));
    EXPECT_EQ(screen.bells - bells, 1);
    EXPECT_EQ(Sent(8), "GG.TXT\r1");
  }
}

TEST_F(GraphicsFilesTest, AnOpenCaptureFileIsStillSwitchedAndKeepsThePicture) {
  // A GS alone, so that nothing of the picture is still coming when writing goes on.
  Script(Then(CaptureBy(kAltW, "PIC.TXT", '1'),
              {{FlagIs(74, 'W'), {kAltW}},
               {FlagIs(74, ' '), {}},
               {HostSays("\x1D"), {}},
               {InGraphics(), {kAltW}},
               {Always(), {}},
               {HostSays("MORE"), {}},
               {[this] { return Content("PIC.TXT") == "MORE"; }, {kKeyAltX}}}));
  TerminalMode(0);
  EXPECT_TRUE(savedState.captureOpen && savedState.capturing);
}

}  // namespace
