// The conversion an uploaded file goes through: the file is PC text on its way to the host,
// whatever table the terminal holds for what comes back.
#include "capture_fixture.h"

namespace {

const std::string kMacroPrompt = "Valitse l\x84hetett\x84v\x84 makrotiedosto! >";
const std::string kModePrompt = "Valitse: 1 = riveitt\x84in 2 = kaikki kerralla";

struct UploadConversionTest : CaptureTest {
  void UsePair(char mode) {
    ASSERT_TRUE(BuiltInPair(mode, savedState.pairPc, savedState.pairHost));
  }
};

TEST_F(UploadConversionTest, FileBytesGoToTheHostAsHostCharacters) {
  struct Case {
    char pair;
    char sendMode;
    std::string file, expected;
  } cases[] = {
      // Plain ASCII stays as it is: no "SH\x99W" for SHOW under the A <--> Ä pair.
      {'2', '2', "SHOW DEFAULT\r", "SHOW DEFAULT\r"},
      {'2', '2', "\x8E\x99\x8F\x84\x94\x86", "AOAaoa"},
      {'3', '2', "[USER] \x84\x94\x86", "[USER] {|}"},
      // The end-of-file mark of a line-by-line file is dropped, not sent as its blank.
      {'3', '1', "\x84\x1A\r", "{\r"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("pair ") + c.pair + " mode " + c.sendMode + " file " + c.file);
    UsePair(c.pair);
    const std::string name = "UP" + std::to_string(++round) + ".TXT";
    MakeFile(name, c.file);
    savedState.sendMode = 0;
    Script({{Always(), {kAltM}},
            {Shows(kMacroPrompt), Typed(name + "\r")},
            {Shows(kModePrompt), Typed(std::string(1, c.sendMode))},
            {[] { return !savedState.sending; }, {kKeyAltX}}});
    TerminalMode(0);
    EXPECT_EQ(Sent(c.expected.size()), c.expected);
    EXPECT_EQ(SentSoon(), "");
    CloseSendFile();
  }
}

TEST_F(UploadConversionTest, WhatComesBackIsStillShownAndPrintedAsPcText) {
  // The upload's own table must not take the place of the terminal's.
  UsePair('2');
  MakeFile("A.TXT", "a");
  Script({{Always(), {kAltM}},
          {Shows(kMacroPrompt), Typed("A.TXT\r")},
          {Shows(kModePrompt), Typed("2")},
          {[] { return !savedState.sendOpen; }, {}},
          {HostSays("\x1B[5ia\x1B[4iEND"), {}},
          {Shows("END"), {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_EQ(Sent(1), "a");
  EXPECT_EQ(Printed(), "\x84");
}

}  // namespace
