// The capture file in terminal mode: what each mode keeps, the prompts, appending and
// overwriting, and an existing file that cannot be appended to.
#include "capture_fixture.h"

namespace {

// A control sequence, text and the controls that show; a sentinel to wait for follows.
const std::string kHostText = "\x1B[1mAB\x1B[0m\tC\x08\r\n";

// Mode 2 loses the two ESC sequences of kHostText but keeps its tab, backspace, CR and LF, since
// the interpreter acted on those as visible controls. Column 74 of row 25 tells the modes apart: W
// for mode 1, w for mode 2.
TEST_F(CaptureTest, ModeOneKeepsEveryByteModeTwoWhatTheInterpreterShowed) {
  struct Case {
    char mode;
    int type;
    std::string expected;
    char flag;
  } cases[] = {
      {'1', 0, kHostText + "END1", 'W'},
      {'2', 0, "AB\tC\x08\r\nEND2", 'w'},
      // The debug terminals show the bytes their own way; mode 1 still keeps them all.
      {'1', 1, kHostText + "END3", 'W'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("mode ") + c.mode + " type " + std::to_string(c.type));
    // The names come out as CAP10.TXT, CAP20.TXT and CAP11.TXT; a repeated name would bring up the
    // existing-file question, which this script does not answer.
    const std::string name = std::string("CAP") + c.mode + std::to_string(c.type) + ".TXT";
    // The last four characters of the expected content, END1 to END3, tell the script that all the
    // host text has arrived. The debug terminal shows bytes in hex, so there the wait is for 44
    // 33, the D and 3 of END3.
    const std::string sentinel = c.expected.substr(c.expected.size() - 4);
    bool flagShown = false;
    Script(Then(CaptureBy(kAltW, name, c.mode),
                {{FlagIs(74, c.flag), {}},
                 {[&] {
                    // Sends no key and holds at once; it records that the script got past the wait
                    // for the flag.
                    flagShown = true;
                    return true;
                  },
                  {}},
                 {HostSays(kHostText + sentinel), {}},
                 {Shows(c.type == 0 ? sentinel : "44  33"), {kKeyAltX}}}));
    TerminalMode(c.type);
    EXPECT_TRUE(flagShown);
    // Leaving by ALT-X keeps the capture open and writing, so the test closes the file itself
    // before reading it.
    EXPECT_TRUE(savedState.captureOpen && savedState.capturing);
    CloseCaptureFile();
    EXPECT_EQ(Content(name), c.expected);
    // The name is kept as the default of the next prompt, so it is cleared between rounds.
    savedState.captureName.clear();
  }
}

// ESC [5i turns the printer on and ESC [4i turns it off. PRN between them goes to the printer and
// not to the screen, so mode 2 is left with END2 while mode 1 keeps the sequences too.
TEST_F(CaptureTest, PrinterControllerBytesGoToModeOneOnly) {
  for (char mode : {'1', '2'}) {
    SCOPED_TRACE(mode);
    const std::string end = std::string("END") + mode;
    const std::string text = "\x1B[5iPRN\x1B[4i" + end;
    const std::string name = std::string("PC") + mode + ".TXT";
    Script(Then(CaptureBy(kAltW, name, mode), {{FlagIs(74, mode == '1' ? 'W' : 'w'), {}},
                                               {HostSays(text), {}},
                                               {Shows(end), {kKeyAltX}}}));
    TerminalMode(0);
    CloseCaptureFile();
    EXPECT_EQ(Content(name), mode == '1' ? text : end);
    EXPECT_FALSE(ScreenHas("PRN"));
    savedState.captureName.clear();
  }
  // Both rounds print to the same lpt1.prn, hence PRN twice.
  EXPECT_EQ(Printed(), "PRNPRN");
}

// Answer 3 sets neither captureAll nor captureAsShown, yet capturing is on and row 25 shows the
// same W as for mode 1; the flag alone does not prove that bytes are kept.
TEST_F(CaptureTest, AnswerThreeOpensAFileThatGetsNothing) {
  Script(Then(CaptureBy(kAltW, "THREE.TXT", '3'),
              {{FlagIs(74, 'W'), {}}, {HostSays("HELLO"), {}}, {Shows("HELLO"), {kKeyAltX}}}));
  TerminalMode(0);
  EXPECT_TRUE(savedState.captureOpen && savedState.capturing);
  EXPECT_FALSE(savedState.captureAll || savedState.captureAsShown);
  CloseCaptureFile();
  EXPECT_TRUE(Exists("THREE.TXT"));
  EXPECT_EQ(Content("THREE.TXT"), "");
}

// Answer 1 appends, giving OLD, CR LF and NEW1; answers 2 and 3 both replace the old content.
TEST_F(CaptureTest, ExistingFileIsAppendedToOrOverwritten) {
  struct Case {
    char answer;
    std::string expected;
  } cases[] = {{'1', "OLD\r\nNEW1"}, {'2', "NEW2"}, {'3', "NEW3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Each round's text is its own: the last round's is still on the screen.
    const std::string text = std::string("NEW") + c.answer;
    // Written afresh for every answer, as the round before has changed the file.
    MakeFile("OLD.TXT", "OLD\r\n");
    savedState.captureName.clear();
    // ALT-O with the W key opens without writing; ALT-W then switches writing on.
    Script({{Always(), {kAltO}},
            {Shows(" Avaa (W/R) ?"), Typed("w")},
            {Shows("Tiedosto:  >"), Typed("OLD.TXT\r")},
            {Shows(" Tiedosto on jo! 1 = jatketaan per\x84\x84n, 2 = kirjoitetaan p\x84\x84lle"),
             Typed(std::string(1, c.answer))},
            {Shows("Valitse: 1 = kaikki 2 = sama kuin n\x84ytt\x94\x94n"), Typed("1")},
            {Gone("Valitse"), {}},
            {[] { return savedState.captureOpen && !savedState.capturing && Flag(74) == ' '; },
             {kAltW}},
            {FlagIs(74, 'W'), {}},
            {HostSays(text), {}},
            {Shows(text), {kKeyAltX}}});
    TerminalMode(0);
    CloseCaptureFile();
    EXPECT_EQ(Content("OLD.TXT"), c.expected);
  }
}

// Choosing to overwrite must not empty the file before the mode is answered: the second attempt
// says 2, then cancels with 0, and KEEP has to survive. That attempt types a bare CR at the name
// prompt, which takes KEEP.TXT over from the first. The third cancels by ALT-X at the mode
// question, which also ends terminal mode.
TEST_F(CaptureTest, CancelledAnswersLeaveTheFileAsItWas) {
  MakeFile("KEEP.TXT", "KEEP");
  // 0 at the existing-file question, then 0 at the mode question after "overwrite".
  Script({{Always(), {kAltW}},
          {Shows("Tiedosto:  >"), Typed("KEEP.TXT\r")},
          {Shows(" Tiedosto on jo!"), Typed("0")},
          {Gone(" Tiedosto on jo!"), {kAltW}},
          {Shows("Tiedosto:  >"), Typed("\r")},
          {Shows(" Tiedosto on jo!"), Typed("2")},
          {Shows("Valitse: 1 = kaikki"), Typed("0")},
          {Gone("Valitse"), {kAltW}},
          {Shows("Tiedosto:  >"), Typed("NEW.TXT \r")},
          {Shows("Valitse: 1 = kaikki"), {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_EQ(Content("KEEP.TXT"), "KEEP");
  EXPECT_FALSE(Exists("NEW.TXT")) << "a file made for a cancelled capture is removed";
  EXPECT_FALSE(savedState.captureOpen);
  // Waits 200 ms for a single byte, so one stray key is enough to fail.
  EXPECT_EQ(Sent(1, 200), "") << "the cancelling keys are not sent to the host";
  // Three captures are cancelled, so at least three bells are expected.
  EXPECT_GE(screen.bells, 3);
}

// Error 5 is DOS's access denied, brought about by the read-only permission set here. ESC answers
// the notice and the terminal goes on, which is why ALT-X is still needed to end it.
TEST_F(CaptureTest, FileThatCannotBeAppendedToIsToldAndKept) {
  MakeFile("RO.TXT", "PRECIOUS");
  chmod(Host("RO.TXT").c_str(), 0444);
  Script({{Always(), {kAltW}},
          {Shows("Tiedosto:  >"), Typed("RO.TXT\r")},
          {Shows(" Tiedosto on jo!"), Typed("1")},
          {Shows("IO-virhe 5! Jatka ESC"), {kKeyEsc}},
          {Gone("IO-virhe"), {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_FALSE(savedState.captureOpen);
  EXPECT_EQ(Content("RO.TXT"), "PRECIOUS");
}

// The host says nothing in this script, so the hi in the file comes from the local echo; Sent
// checks that the same keys still went out on the line.
TEST_F(CaptureTest, LocallyEchoedKeysAreCaptured) {
  noLocalEcho = 0;
  Script(Then(CaptureBy(kAltW, "ECHO.TXT", '2'),
              {{FlagIs(74, 'w'), Typed("hi")}, {Shows("hi"), {kKeyAltX}}}));
  TerminalMode(0);
  CloseCaptureFile();
  EXPECT_EQ(Sent(2), "hi");
  EXPECT_EQ(Content("ECHO.TXT"), "hi");
}

// The first ALT-W asks for a name and a mode; with the file open, later ones switch writing off
// and on without a prompt. Every switch waits until the text before it is on the screen, so OFF
// falls wholly into the pause and the file ends up as ON1ON2.
TEST_F(CaptureTest, AltWTogglesWritingAndAltCCloses) {
  Script(Then(CaptureBy(kAltW, "TOG.TXT", '1'), {{FlagIs(74, 'W'), {}},
                                                 {HostSays("ON1"), {}},
                                                 {Shows("ON1"), {kAltW}},
                                                 {FlagIs(74, ' '), {}},
                                                 {HostSays("OFF"), {}},
                                                 {Shows("OFF"), {kAltW}},
                                                 {FlagIs(74, 'W'), {}},
                                                 {HostSays("ON2"), {}},
                                                 {Shows("ON2"), {kAltC}},
                                                 {Shows(" Sulje (W/R) ?"), Typed("w")},
                                                 {FlagIs(74, ' '), {kKeyAltX}}}));
  TerminalMode(0);
  EXPECT_FALSE(savedState.captureOpen);
  EXPECT_EQ(Content("TOG.TXT"), "ON1ON2");
}

// The difference lies in OpenFileCommand, which sets lastKey to 0 after OpenCaptureFile and so
// hides the ALT-X from the main loop.
TEST_F(CaptureTest, AltXInTheNamePromptEndsTerminalModeExceptAfterAltO) {
  // ALT-W's prompt: ALT-X ends the command and terminal mode.
  Script({{Always(), {kAltW}}, {Shows("Tiedosto:  >"), {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_EQ(lastKey, kKeyAltX);
  EXPECT_FALSE(savedState.captureOpen);
  // ALT-O with the W key: ALT-X there ends only the command; the terminal goes on.
  bool stillInTerminal = false;
  Script({{Always(), {kAltO}},
          {Shows(" Avaa (W/R) ?"), Typed("w")},
          {Shows("Tiedosto:  >"), {kKeyAltX}},
          {Gone("Tiedosto:"), Typed("z")},
          {[&] {
             // Reached after the prompt has gone, which shows that the first ALT-X did not end the
             // visit; the z arriving at the host confirms it.
             stillInTerminal = true;
             return true;
           },
           {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_TRUE(stillInTerminal);
  EXPECT_EQ(Sent(1), "z");
}

// Keys other than W, R and M fall to the default case of both commands, which leaves lastKey as it
// is. The main loop then sends x and y to the host and takes ALT-X as the end of terminal mode.
TEST_F(CaptureTest, AnotherKeyAtTheOpenAndClosePromptsIsInput) {
  Script({{Always(), {kAltO}},
          {Shows(" Avaa (W/R) ?"), Typed("x")},
          {Gone(" Avaa"), {kAltC}},
          {Shows(" Sulje (W/R) ?"), Typed("y")},
          {Gone(" Sulje"), {kAltO}},
          {Shows(" Avaa (W/R) ?"), {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_EQ(lastKey, kKeyAltX);
  EXPECT_EQ(Sent(2), "xy");
  EXPECT_FALSE(savedState.captureOpen || savedState.sendOpen);
}

}  // namespace
