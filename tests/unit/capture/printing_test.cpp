// The host's printer requests in terminal mode, read back from the file LPT1 goes to:
// the printer controller, print rows, auto print and ALT-P.
#include "terminal/printing.h"

#include "capture_fixture.h"

namespace {

struct PrintingTest : CaptureTest {
  std::string printedBefore;
  // What was printed since the last call.
  std::string PrintedNow() {
    std::string all = Printed();
    std::string now = all.substr(printedBefore.size());
    printedBefore = all;
    return now;
  }
};

TEST_F(PrintingTest, PrinterControllerPrintsUnseenUntilItsEnd) {
  struct Case {
    std::string host, printed, shown;
  } cases[] = {
      {"ab\x1B[4icd", "ab", "cd"},
      // Not the ending sequence: printed as it stands.
      {"\x1B[?5iX\x1B[4iE2", "\x1B[?5iX", "E2"},
      {"a\x13"
       "b\x11"
       "c" +
           std::string(1, '\0') +
           "d\x7F"
           "e\x1B[4iE3",
       "abcde", "E3"},
      // A repeated start is swallowed; a CSI starts a sequence as ESC [ does.
      {"a\x1B[5ib\x9B"
       "4iE4",
       "ab", "E4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Script({{HostSays("\x1B[5i" + c.host), {}}, {Shows(c.shown), {kKeyAltX}}});
    TerminalMode(0);
    EXPECT_EQ(PrintedNow(), c.printed);
    EXPECT_EQ(printRequest, 0);
    EXPECT_TRUE(savedState.printerBuffer.empty());
    EXPECT_EQ(Row(1).find("ab"), std::string::npos);
  }
}

TEST_F(PrintingTest, PrinterControllerOnRowTwentyFiveAndThroughTheConversion) {
  // The terminal's visit builds the host-to-PC table of the pair in force: a becomes b.
  savedState.pairHost = "a";
  savedState.pairPc = "b";
  bool shown = false;
  Script({{HostSays("\x1B[5i"), {}},
          {[] { return Row(25).substr(0, 10) == "PRINT ALL "; }, {}},
          {[&] {
             shown = true;
             return true;
           },
           {}},
          {HostSays("aa\x1B[4iOK"), {}},
          {Shows("OK"), {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_TRUE(shown);
  EXPECT_EQ(PrintedNow(), "bb");
  EXPECT_EQ(Row(25).substr(0, 10).find("PRINT"), std::string::npos);
}

// Row 25 redrawn for the file flags (here the host's LF that a send waits for) shows the
// print state and SEIS as they are now, not as they were when the row was last saved.
TEST_F(PrintingTest, RowTwentyFiveRedrawKeepsTheFlagsInForce) {
  constexpr uint16_t kAltH = AltLetterKey('H');
  savedState.waitingForLf = 1;
  std::string redrawn;
  Script({{HostSays("\x13"), {}},
          {Shows("SEIS"), {kAltH}},  // a command saves row 25 with SEIS on it
          {Shows("ALT-X  =  P\x8E\x8EVALINTAAN"), {kAltH}},
          {Shows("ALT-B  =  l\x84het\x84 BREAK"), {kKeyAltQ}},
          {Shows("SEIS"), {}},
          {HostSays("\x11"), {}},
          {Gone("SEIS"), {}},
          {HostSays("\x1B[5i"), {}},
          {[] { return Row(25).substr(0, 10) == "PRINT ALL "; }, {}},
          {HostSays("\n"), {}},
          {[&] {
             if (savedState.waitingForLf) return false;
             redrawn = Row(25);
             return true;
           },
           {}},
          {HostSays("\x1B[4i"), {}},
          {Gone("PRINT"), {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_EQ(redrawn.substr(0, 10), "PRINT ALL ");
  EXPECT_EQ(redrawn.find("SEIS"), std::string::npos) << redrawn;
}

TEST_F(PrintingTest, PrintRowsAsOnTheScreenAndTheRequestCleared) {
  Script({{HostSays("HELLO\x1B[?1i\r\nEND"), {}}, {Shows("END"), {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_EQ(PrintedNow(), "HELLO" + std::string(75, ' ') + "\r\n");
  EXPECT_EQ(printRequest, 0);

  // First row after the last: nothing but request 2's form feed.
  printRequest = 2;
  printFirstRow = 5;
  printLastRow = 3;
  Script({{HostSays("Z"), {}}, {[] { return printRequest == 0; }, {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_EQ(PrintedNow(), "\f");
  EXPECT_EQ(printFirstRow, 0);
  EXPECT_EQ(printLastRow, 0);
}

TEST_F(PrintingTest, AKeyEndsThePrintingOfRowsAndIsUsedUp) {
  WriteTextAt(1, 1, 0x07, "ROW", 0);
  screen.Press('q');
  printRequest = 1;
  printFirstRow = 1;
  printLastRow = 2;
  HandleHostByte('\r');
  EXPECT_EQ(PrintedNow(), "R");
  EXPECT_TRUE(screen.keys.empty());
  EXPECT_EQ(printRequest, 0);
}

// A screen prints without waiting: the keyboard is only looked at between the cells.
TEST_F(PrintingTest, AScreenPrintsWithoutWaitingForTheKeyboard) {
  struct CountingWaits : HeadlessFrontend {
    int waits = 0;
    void WaitForEvent(int ms) override {
      ++waits;
      HeadlessFrontend::WaitForEvent(ms);
    }
  } counting;
  frontend = &counting;
  WriteTextAt(1, 1, 0x07, "ROW", 0);
  printRequest = 1;
  printFirstRow = 1;
  printLastRow = 24;
  HandleHostByte('\r');
  frontend = &screen;
  EXPECT_EQ(counting.waits, 0);
  EXPECT_EQ(PrintedNow().size(), 24u * 82);
}

// A host that asks for print after print: ALT-X pressed while a screen prints ends the
// print and then terminal mode, as ALT-X does everywhere else; another key only ends the
// print (AKeyEndsThePrintingOfRowsAndIsUsedUp).
TEST_F(PrintingTest, AltXDuringAPrintEndsTerminalMode) {
  constexpr int kRequests = 20;
  std::string flood;
  for (int i = 0; i < kRequests; ++i) flood += "\x1B[ix";
  host.Write(flood);
  int inARow = 0;
  int altXPressed = 0;
  auto since = std::chrono::steady_clock::now();
  screen.onScriptDry = [&] {
    // Dry calls one after another while a print is on come from between its cells.
    inARow = printRequest == 1 ? inARow + 1 : 0;
    const bool again =
        altXPressed && std::chrono::steady_clock::now() - since > std::chrono::seconds(3);
    if ((inARow >= 10 && !altXPressed) || again) {
      screen.Press(kKeyAltX);
      ++altXPressed;
      since = std::chrono::steady_clock::now();
    }
  };
  TerminalMode(0);
  screen.onScriptDry = nullptr;
  EXPECT_EQ(altXPressed, 1) << "the first ALT-X was used up by the print";
  EXPECT_EQ(lastKey, kKeyAltX);
  EXPECT_EQ(printRequest, 0);
  // The print was cut short, and the host's later requests were never read.
  EXPECT_LT(PrintedNow().size(), size_t(kRequests) * 24 * 82);
  EXPECT_GT(RingUsed() + host.Read(0).size(), 0u);
}

TEST_F(PrintingTest, AutoPrintWritesWhatTheInterpreterLeft) {
  Script({{HostSays("\x1B[?5iA\x1B[1mB\r\n\x1B[?4iEND"), {}}, {Shows("END"), {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_EQ(PrintedNow(), "A" + std::string(4, '\0') + "B\r\n" + std::string(4, '\0'));
}

TEST_F(PrintingTest, AltPSwitchesAutoPrintOnAndOff) {
  Script({{Always(), {kAltP}},
          {[] { return Row(25).substr(0, 10) == "  PRINT   "; }, {}},
          {HostSays("AB"), {}},
          {Shows("AB"), {kAltP}},
          {[] { return Row(25).find("PRINT") == std::string::npos; }, {}},
          {HostSays("CD"), {}},
          {Shows("ABCD"), {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_EQ(PrintedNow(), "AB");
  EXPECT_EQ(printRequest, 0);
}

}  // namespace
