// ALT-D and ALT-E: the screen, and the scrollback from the viewed line on, into the capture
// file as lines of text.
#include "terminal/dump.h"

#include "capture_fixture.h"

namespace {

const std::string kOpened = "Tiedosto:  >";

struct DumpTest : CaptureTest {
  // ALT-O with the W key: the capture file is open, writing stays off, so that only the
  // dumps reach it.
  static std::vector<Step> OpenCapture(const std::string& name) {
    return {{Always(), {kAltO}},
            {Shows(" Avaa (W/R) ?"), Typed("w")},
            {Shows(kOpened), Typed(name + "\r")},
            {Shows("Valitse: 1 = kaikki"), Typed("1")},
            {Gone("Valitse"), {}}};
  }
  static std::string Lines(int first, int last) {
    std::string s;
    for (int i = first; i <= last; ++i) s += "L" + std::to_string(i) + "\r\n";
    return s;
  }
};

TEST_F(DumpTest, ScreenWithEmptyRowsAndTheSameFromAltEWithoutScrolling) {
  std::string rows = "L1\r\n L2\r\n";
  for (int i = 3; i <= 24; ++i) rows += "\r\n";  // empty rows, the last one included
  // The script is looked at while the dump asks for keys: ALT-E comes during ALT-D's
  // dump and is carried out after it; ALT-X waits until both are written.
  Script(
      Then(OpenCapture("D.TXT"),
           {{HostSays("L1  \r\n L2\r\n"), {}},
            {Shows(" L2"), {kAltD}},
            {Shows(" TIEDOSTOON "), {kAltE}},
            {[&] { return Content("D.TXT").size() == 2 * rows.size() && !ScreenHas("TIEDOSTOON"); },
             {kKeyAltX}}}));
  TerminalMode(0);
  CloseCaptureFile();
  EXPECT_EQ(Content("D.TXT"), rows + rows);
}

TEST_F(DumpTest, AfterScrollingBackAltEWritesFromTheViewedLineToTheLiveEnd) {
  std::string text = Lines(1, 29) + "L30";
  struct Case {
    uint16_t dump;
    std::string expected;
  } cases[] = {{kAltE, Lines(6, 30)}, {kAltD, Lines(6, 29)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dump == kAltE ? "ALT-E" : "ALT-D");
    const std::string name = c.dump == kAltE ? "E.TXT" : "D.TXT";
    savedState.captureName.clear();
    Script(Then(OpenCapture(name), {{HostSays("\x1B[2J\x1B[H" + text), {}},
                                    {[] { return Row(24) == "L30"; }, {kKeyCtrlLeft}},
                                    {Shows(" R: 25 "), {c.dump}},
                                    {Shows(" RULLAA "), {kKeyAltX}}}));
    TerminalMode(0);
    CloseCaptureFile();
    EXPECT_EQ(Content(name), c.expected);
  }
}

TEST_F(DumpTest, WithoutACaptureFileTheBellRingsAndNothingIsWritten) {
  const int bells = screen.bells;
  bool tagShown = false;
  Script({{HostSays("TEXT"), {}},
          {Shows("TEXT"), {kAltD}},
          {[&] {
             tagShown = ScreenHas("TIEDOSTOON");
             return true;
           },
           {kAltE}},
          {Always(), {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_EQ(screen.bells - bells, 2);
  EXPECT_FALSE(tagShown);
  EXPECT_FALSE(savedState.captureOpen);
}

TEST_F(DumpTest, ACommandKeyPressedDuringTheDumpIsCarriedOutNext) {
  // ALT-L is waiting when ALT-D starts: the dump keeps it, then it toggles local mode.
  Script(
      Then(OpenCapture("K.TXT"),
           {{HostSays("ONE"), {}}, {Shows("ONE"), {kAltD, kAltL}}, {Shows("LOCAL"), {kKeyAltX}}}));
  TerminalMode(0);
  CloseCaptureFile();
  EXPECT_EQ(Content("K.TXT").substr(0, 5), "ONE\r\n");
  EXPECT_TRUE(savedState.localMode);
}

TEST_F(DumpTest, AViewPastTheLiveScreenDumpsTheScreenInView) {
  ASSERT_EQ(DosCreate("P.TXT", captureHandle), 0);
  savedState.captureOpen = 1;
  std::vector<uint8_t> line(kLineBytes, ' ');
  for (int i = 0; i < 80; ++i) {
    const uint16_t pos = uint16_t(i * kLineBytes);
    line[0] = uint8_t('0' + i % 10);
    RingWrite(pos, line.data(), kLineBytes);
  }
  // Thirty lines ahead of the live screen, as Ctrl-Right can leave the view.
  DumpToCapture(uint16_t(30 * kLineBytes), 0);
  std::string expected;
  for (int i = 30; i < 54; ++i) expected += std::string(1, char('0' + i % 10)) + "\r\n";
  EXPECT_EQ(Content("P.TXT"), expected);
}

}  // namespace
