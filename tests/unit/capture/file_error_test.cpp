// A capture or send file that fails while the terminal runs: the I/O error notice is shown
// and the file closed, and the terminal goes on as it was.
#include <fcntl.h>

#include "capture_fixture.h"

namespace {

const std::string kMacroPrompt = "Valitse l\x84hetett\x84v\x84 makrotiedosto! >";

struct FileErrorTest : CaptureTest {
  // Once ready holds, the file's handle stands for what fails it: a full disk for the
  // capture file, a directory for the send file, so that its next write or read fails.
  static std::function<bool()> BreakWhen(std::function<bool()> ready, int& handle,
                                         const char* failing) {
    return [ready, &handle, failing] {
      if (!ready()) return false;
      const int fd = open(failing, O_RDWR);
      const int dir = fd < 0 ? open(failing, O_RDONLY | O_DIRECTORY) : fd;
      EXPECT_GE(dup2(dir, handle), 0);
      close(dir);
      return true;
    };
  }
  // ESC answers the notice; the host's next byte then shows where its cursor is.
  std::vector<Step> AnswerTheNotice() {
    return {{Shows(" Jatka ESC"), {kKeyEsc}},
            {Gone("IO-virhe"), {}},
            {HostSays("y"), {}},
            {Shows("y"), {kKeyAltX}}};
  }
};

TEST_F(FileErrorTest, TheTerminalGoesOnWhereItWasAfterTheNotice) {
  MakeFile("SEND.TXT", "never sent");
  struct Case {
    const char* what;
    std::vector<Step> failing;
    std::string row2;
  } cases[] = {
      // A received byte that cannot be captured is still shown.
      {"capture",
       Then(CaptureBy(kAltW, "CAP.TXT", '1'),
            {{BreakWhen(FlagIs(74, 'W'), captureHandle, "/dev/full"), {}}, {HostSays("x"), {}}}),
       "secondxy"},
      // The macro's first read fails.
      {"send",
       {{Always(), {kAltM}},
        {Shows(kMacroPrompt), Typed("SEND.TXT\r")},
        {BreakWhen(Shows("Valitse: 1 ="), sendHandle, "/"), Typed("2")}},
       "secondy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.Write("\x1B[2J\x1B[HTOP LINE\r\nsecond");
    Script(Then({{Shows("second"), {}}}, Then(c.failing, AnswerTheNotice())));
    TerminalMode(0);
    EXPECT_FALSE(savedState.captureOpen || savedState.sendOpen);
    EXPECT_EQ(Row(1), "TOP LINE") << "the notice's row is the terminal's again";
    EXPECT_EQ(Row(2), c.row2) << "the host's text goes on at its cursor";
    EXPECT_EQ(SentSoon(), "") << "the key that answered the notice is not for the host";
  }
}

}  // namespace

namespace {

TEST_F(FileErrorTest, AltXAtTheNoticeOfAFailedDumpEndsTerminalModeAtOnce) {
  std::string lines;
  for (int i = 1; i <= 30; ++i) lines += "L" + std::to_string(i) + "\r\n";
  bool rullaaShown = false;
  // The capture file is open without writing, so only the dump writes to it.
  Script({{Always(), {kAltO}},
          {Shows(" Avaa (W/R) ?"), Typed("w")},
          {Shows("Tiedosto:  >"), Typed("FULL.TXT\r")},
          {Shows("Valitse: 1 = kaikki"), Typed("1")},
          {Gone("Valitse"), {}},
          {HostSays(lines), {}},
          {BreakWhen(Shows("L30"), captureHandle, "/dev/full"), {kKeyCtrlLeft}},
          {Shows(" R: 25 "), {kAltD}},
          {Shows(" Jatka ESC"), {kKeyAltX}},
          {[&] {
             rullaaShown = ScreenHas("RULLAA");
             return true;
           },
           {}},
          {Always(), {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_FALSE(rullaaShown) << "the dump's scrolling prompt does not take the ALT-X's place";
  EXPECT_FALSE(savedState.captureOpen);
}

}  // namespace

namespace {

TEST_F(FileErrorTest, AFileThatCannotBeOpenedLeavesTheScreenAsItWas) {
  MakeFile("RO.TXT", "PRECIOUS");
  chmod(Host("RO.TXT").c_str(), 0444);
  struct Case {
    const char* what;
    std::vector<Step> opening;
  } cases[] = {
      {"append",
       {{Always(), {kAltW}},
        {Shows("Tiedosto:  >"), Typed("RO.TXT\r")},
        {Shows(" Tiedosto on jo!"), Typed("1")}}},
      {"overwrite",
       {{Always(), {kAltW}},
        {Shows("Tiedosto:  >"), Typed("\r")},
        {Shows(" Tiedosto on jo!"), Typed("2")}}},
      {"macro", {{Always(), {kAltM}}, {Shows(kMacroPrompt), Typed("NONE.TXT\r")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.Write("\x1B[2J\x1B[HTOP LINE\r\nsecond");
    Script(Then({{Shows("second"), {}}}, Then(c.opening, AnswerTheNotice())));
    TerminalMode(0);
    EXPECT_FALSE(savedState.captureOpen || savedState.sendOpen);
    EXPECT_EQ(Row(1), "TOP LINE");
    EXPECT_EQ(Row(2), "secondy");
  }
  EXPECT_EQ(Content("RO.TXT"), "PRECIOUS");
}

}  // namespace
