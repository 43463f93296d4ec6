// The send file in terminal mode: the three send modes, the host's XOFF, the file from the
// disk list and as a macro, ALT-R, and the file carried over a restart by the state file.
#include "capture_fixture.h"
#include "shell/startup.h"
#include "shell/state_file.h"

namespace {

const std::string kTwoLines = "AB\r\nCD\r\n\x1A";
const std::string kModePrompt =
    "Valitse: 1 = riveitt\x84in 2 = kaikki kerralla 3 = pys\x84hdy CR jatka LF";
const std::string kMacroPrompt = "Valitse l\x84hetett\x84v\x84 makrotiedosto! >";

struct UploadTest : CaptureTest {
  // The keys of a macro by ALT-M: the name, and the mode when it is asked.
  static std::vector<Step> MacroBy(uint16_t command, const std::string& name, char mode) {
    std::vector<Step> steps{{Always(), {command}}, {Shows(kMacroPrompt), Typed(name + "\r")}};
    if (mode) steps.push_back({Shows(kModePrompt), Typed(std::string(1, mode))});
    return steps;
  }
  // Steps run on the program's own thread, so they never wait for the host: each look
  // takes what has come, and the step is ready once count bytes are there.
  std::string received;
  void Drain() {
    char buf[4096];
    ssize_t n;
    while ((n = read(host.master, buf, sizeof buf)) > 0) received.append(buf, size_t(n));
  }
  std::function<bool()> HostGets(std::string& out, size_t count) {
    return [this, &out, count] {
      Drain();
      if (received.size() < count) return false;
      out = received.substr(0, count);
      received.erase(0, count);
      return true;
    };
  }
  // Ready after a short while, with what came meanwhile (nothing, when the file waits).
  std::function<bool()> HostGetsNothing(std::string& out) {
    auto since = std::make_shared<std::chrono::steady_clock::time_point>();
    return [this, &out, since] {
      auto now = std::chrono::steady_clock::now();
      if (*since == std::chrono::steady_clock::time_point{}) *since = now;
      if (now - *since < std::chrono::milliseconds(200)) return false;
      Drain();
      out = received;
      received.clear();
      return true;
    };
  }
  // The program ends with its state file STATE.DAT written, and starts again from it.
  static void RestartFromTheStateFile() {
    WriteStateFile();
    CloseTerminalFiles();
    InitShellUnit();
    stateFileName = "STATE.DAT";
    ASSERT_TRUE(ReadStateFile());
  }
};

TEST_F(UploadTest, LineByLineFromTheDiskList) {
  MakeFile("A.TXT", kTwoLines);
  MakeFile("B.TXT", "other");
  std::string first, pause, second, rest;
  Script({{Always(), {kAltO}},
          {Shows(" Avaa (W/R) ?"), Typed("r")},
          {Shows("A.TXT"), {kKeyEnter}},
          {Shows(kModePrompt), Typed("1")},
          // The disk list's file waits for ALT-R.
          {[] { return savedState.sendOpen && !savedState.sending && Flag(73) == ' '; }, {kAltR}},
          {HostGets(first, 3), {}},
          {HostGetsNothing(pause), {kAltR}},
          {HostGets(second, 3), {}},
          {FlagIs(73, ' '), {kAltR}},
          // The last LF and the 1Ah are dropped, and the end of the file closes it.
          {[] { return !savedState.sendOpen; }, {}},
          {HostGetsNothing(rest), {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_EQ(first, "AB\r");
  EXPECT_EQ(pause, "");
  EXPECT_EQ(second, "CD\r");
  EXPECT_EQ(rest, "");
  EXPECT_EQ(savedState.sendName.str(), "A.TXT");
}

TEST_F(UploadTest, StopAtCrGoOnAtTheHostsLf) {
  MakeFile("M3.TXT", kTwoLines + "EF");
  std::string first, pause, second, third;
  Script(Then(MacroBy(kAltM, "M3.TXT", '3'),
              {{HostGets(first, 3), {}},
               {HostGetsNothing(pause), {}},
               {[] { return savedState.waitingForLf && !savedState.sending; }, {}},
               {HostSays("\r\n"), {}},
               {HostGets(second, 3), {}},
               {HostSays("\n"), {}},
               {HostGets(third, 2), {}},
               {[] { return !savedState.sendOpen; }, {kKeyAltX}}}));
  TerminalMode(0);
  EXPECT_EQ(first, "AB\r");
  EXPECT_EQ(pause, "");
  EXPECT_EQ(second, "CD\r");
  EXPECT_EQ(third, "EF");  // the 1Ah is dropped, the last line needs no CR
}

TEST_F(UploadTest, AllAtOnceSendsEveryByte) {
  MakeFile("ALL.TXT", kTwoLines);
  std::string got;
  Script(Then(MacroBy(kAltM, "ALL.TXT", '2'),
              {{HostGets(got, kTwoLines.size()), {}},
               {[] { return !savedState.sendOpen && Flag(73) == ' '; }, {kKeyAltX}}}));
  TerminalMode(0);
  EXPECT_EQ(got, kTwoLines);
}

TEST_F(UploadTest, HostsXoffHoldsTheFileButNotTheKeys) {
  MakeFile("X.TXT", "file");
  std::string held, typed, released;
  Script(Then({{HostSays("\x13"), {}}, {Shows("SEIS"), {}}},
              Then(MacroBy(kAltM, "X.TXT", '2'), {{HostGetsNothing(held), Typed("k")},
                                                  {HostGets(typed, 1), {}},
                                                  {HostSays("\x11"), {}},
                                                  {HostGets(released, 4), {}},
                                                  {Gone("SEIS"), {kKeyAltX}}})));
  TerminalMode(0);
  EXPECT_EQ(held, "");
  EXPECT_EQ(typed, "k");
  EXPECT_EQ(released, "file");
}

TEST_F(UploadTest, AltRWithoutAFileStartsTheMacroAtOnce) {
  MakeFile("GO.TXT", "go");
  std::string got;
  Script(Then(MacroBy(kAltR, "GO.TXT", '2'), {{HostGets(got, 2), {kKeyAltX}}}));
  TerminalMode(0);
  EXPECT_EQ(got, "go");
}

TEST_F(UploadTest, MacroKeepsTheModeAndAnEmptyNameOpensNothing) {
  MakeFile("K.TXT", "k1\r\n");
  savedState.sendMode = 2;
  std::string got;
  // No mode is asked; an empty name at the prompt (no default yet) opens nothing.
  Script({{Always(), {kAltM}},
          {Shows(kMacroPrompt), {kKeyEnter}},
          {Gone(kMacroPrompt), {}},
          {[] { return !savedState.sending; }, {kAltM}},
          {Shows(kMacroPrompt), Typed("K.TXT\r")},
          {HostGets(got, 4), {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_EQ(got, "k1\r\n");
}

TEST_F(UploadTest, SendFileGoesOnAtTheSameByteAfterARestart) {
  MakeFile("R.TXT", kTwoLines);
  stateFileName = "STATE.DAT";
  homeDirectory.clear();
  screensToKeep = 1;
  std::string first, second;
  Script(Then(MacroBy(kAltM, "R.TXT", '1'), {{HostGets(first, 3), {kKeyAltX}}}));
  TerminalMode(0);
  ASSERT_NO_FATAL_FAILURE(RestartFromTheStateFile());
  EXPECT_TRUE(savedState.sendOpen);
  EXPECT_EQ(uint32_t(savedState.sendFilePos), 3u);
  EXPECT_EQ(uint16_t(savedState.sendMode), 1);
  Script({{Always(), {kAltR}}, {HostGets(second, 3), {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_EQ(first, "AB\r");
  EXPECT_EQ(second, "CD\r");
}

TEST_F(UploadTest, CaptureFileGoesOnAtItsEndAfterARestart) {
  stateFileName = "STATE.DAT";
  homeDirectory.clear();
  Script(Then(CaptureBy(kAltW, "KEPT.TXT", '1'),
              {{FlagIs(74, 'W'), {}}, {HostSays("ONE"), {}}, {Shows("ONE"), {kKeyAltX}}}));
  TerminalMode(0);
  ASSERT_NO_FATAL_FAILURE(RestartFromTheStateFile());
  EXPECT_TRUE(savedState.captureOpen && savedState.capturing && savedState.captureAll);
  Script({{FlagIs(74, 'W'), {}}, {HostSays("TWO"), {}}, {Shows("ONETWO"), {kKeyAltX}}});
  TerminalMode(0);
  CloseCaptureFile();
  EXPECT_EQ(Content("KEPT.TXT"), "ONETWO");
}

TEST_F(UploadTest, RestartWithTheFilesGoneMarksThemClosed) {
  MakeFile("GONE.TXT", "x");
  savedState.sendOpen = 1;
  savedState.sending = 1;
  savedState.sendName = "GONE.TXT";
  savedState.sendFilePos = 5;  // beyond its end
  savedState.captureOpen = savedState.capturing = savedState.captureAll = 1;
  savedState.captureName = "NODIR\\CAP.TXT";
  ReopenTerminalFiles();
  EXPECT_FALSE(savedState.sendOpen || savedState.sending);
  EXPECT_FALSE(savedState.captureOpen || savedState.capturing || savedState.captureAll);
  EXPECT_EQ(savedState.sendName.str(), "GONE.TXT") << "the names stay as defaults";
  EXPECT_EQ(pendingDosError, 0) << "nothing is left for a later notice";
}

TEST_F(UploadTest, KermitSendNamePromptKeepsTheName) {
  savedState.kermitSendName = "OLD.TXT";
  Script({{Shows("Valitse siirrett\x84v\x84 tiedosto >OLD.TXT"), Typed("NEW.TXT \r")}});
  AskKermitSendName();
  EXPECT_EQ(savedState.kermitSendName.str(), "NEW.TXT");
  EXPECT_EQ(lastKey, kKeyEnter);
  // An empty entry keeps the name; ALT-X is left for the caller.
  Script({{Shows("Valitse siirrett\x84v\x84 tiedosto >NEW.TXT"), {kKeyAltX}}});
  AskKermitSendName();
  EXPECT_EQ(savedState.kermitSendName.str(), "NEW.TXT");
  EXPECT_EQ(lastKey, kKeyAltX);
}

}  // namespace
