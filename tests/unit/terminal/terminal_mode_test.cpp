// Terminal mode in process: the headless screen and scripted keys, the host on a kernel pty.
#include "terminal/terminal_mode.h"

#include "../support/pty_terminal.h"
#include "platform/keys.h"

namespace {

constexpr uint16_t kAltH = AltLetterKey('H'), kAltL = AltLetterKey('L'), kAltS = AltLetterKey('S'),
                   kAltP = AltLetterKey('P');
constexpr uint16_t kAltI = AltLetterKey('I');
// The text is in code page 437, where 0x84 is ä; rows read off the screen are compared byte for
// byte, so UTF-8 would not match.
const std::string kBanner = " P\x84\x84te-emulointi.  (APUA = ALT-H)";

// Counts received bytes that terminal mode has not yet taken; this is the input ring, not the
// scrollback.
bool RingHolds(int count) { return RingUsed() >= count; }

struct TerminalModeTest : PtyTerminalTest {
  // What the program sent to the host, once count bytes came or a short while passed.
  std::string Sent(size_t count = 1 << 20) {
    // The default count is far more than a test sends, so Sent() waits out the whole time and can
    // show that nothing came.
    return host.Read(300, [count](const std::string& s) { return s.size() >= count; });
  }
};

TEST_F(TerminalModeTest, KeysGoToTheHostAndItsAnswerToTheScreen) {
  // Script takes one step each time the keys run dry; a step without keys only waits for its
  // condition. ALT-X must come last, as TerminalMode returns on it.
  Script({{Shows(kBanner), Typed("SHOW DEFAULT\r")},
          {[this] { return !ScreenHas(kBanner); }, {}},
          {HostSays("SHOW DEFAULT\r\n  DUA0:[USER]\r\n$ "), {}},
          {Shows("$"), {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_EQ(lastKey, kKeyAltX);
  // Twelve characters and the carriage return make 13 bytes.
  EXPECT_EQ(Sent(13), "SHOW DEFAULT\r");
  // The Finnish base set shows the brackets as its letters.
  EXPECT_EQ(Row(2), "  DUA0:\x8EUSER\x8F");
  // Offset 24 is column 25. substr throws if the row, which comes without its trailing blanks, is
  // shorter than that.
  EXPECT_EQ(Row(25).substr(24), " P\x84\x84te-emu loppu!");
  EXPECT_EQ(int(terminalType), 0);
}

TEST_F(TerminalModeTest, DebugTerminalKeepsItsBanner) {
  bool bannerStayed = false;
  Script({{Shows("HEXDUMP"), Typed("a")},
          {Always(), {}},
          {[&] {
             // Looked at while terminal mode runs, because leaving it writes its own notice on row
             // 25. The step goes on whatever it finds, so a missing banner fails the expectation
             // below and not the script's deadline.
             bannerStayed = Row(25).find(" HEXDUMP" + kBanner) == 19;
             return true;
           },
           {kKeyAltX}}});
  TerminalMode(1);
  EXPECT_EQ(Sent(1), "a");
  EXPECT_TRUE(bannerStayed);
}

TEST_F(TerminalModeTest, LocalEchoAndLocalMode) {
  // Nothing on the host side echoes here, so typed keys reach the screen only through local echo.
  noLocalEcho = 0;
  Script({{Shows(kBanner), Typed("ab")},
          {Shows("ab"), {kAltL}},
          {Shows("LOCAL"), Typed("cd")},
          {Shows("abcd"), {kAltL}},
          {[] { return !ScreenHas("LOCAL"); }, {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_EQ(Sent(2), "ab");  // local mode sends nothing
  EXPECT_EQ(Row(1), "abcd");
}

TEST_F(TerminalModeTest, HoldWaitsForAKeyThatIsThenSent) {
  // The first hold ends with 'a', which goes on to the host; the second ends with ALT-Q, which
  // does not. The NUL key then sends a zero byte.
  Script({{Shows(kBanner), {kAltS}},
          {Shows(" ODOTAN"), Typed("a")},
          {[] { return !ScreenHas("ODOTAN"); }, {kAltS}},
          {Shows(" ODOTAN"), {kKeyAltQ}},
          {[] { return !ScreenHas("ODOTAN"); }, {kKeyNul}},
          {Always(), {kKeyAltX}}});
  TerminalMode(0);
  // The length is given because a string made from a plain literal would stop at the zero byte.
  EXPECT_EQ(Sent(2), std::string("a\0", 2));
}

TEST_F(TerminalModeTest, ScrollPositionsWithoutAndWithCaptureFile) {
  std::string lines;
  for (int i = 1; i <= 100; ++i) lines += "LINE " + std::to_string(i) + "\r\n";
  for (bool capture : {false, true}) {
    // With a capture file open the position is shown in rows instead of pages: pages 0, 1 and 2
    // become 24, 48 and 72, that is (page + 1) * 24.
    savedState.captureOpen = capture ? 1 : 0;
    const char* p1 = capture ? " R: 48 " : " P:  1 ";
    const char* p2 = capture ? " R: 72 " : " P:  2 ";
    const char* p0 = capture ? " R: 24 " : " P:  0 ";
    // The screen outlives a visit, so the two rounds need different end marks; otherwise the
    // second could start on the text of the first.
    const std::string end = capture ? "END 2" : "END 1";
    host.Write(lines + end + "\r\n");
    Script({{Shows(end), {kKeyCtrlPgUp}},
            {Shows(p1), {kKeyCtrlPgUp}},
            {Shows(p2), {kKeyCtrlEnd}},
            {Shows(p0), {kKeyAltQ}},
            {[] { return !ScreenHas(":"); }, {kKeyAltX}}});
    TerminalMode(0);
    // The line feed after the end mark moves the cursor to row 24, which leaves the mark on row
    // 23.
    EXPECT_EQ(Row(23), end);
  }
}

TEST_F(TerminalModeTest, ScrolledViewShowsEarlierLines) {
  std::string lines;
  for (int i = 1; i <= 100; ++i) lines += "LINE " + std::to_string(i) + "\r\n";
  host.Write(lines);
  std::vector<std::string> seen;
  auto see = [&seen] { seen.push_back(Row(1) + "|" + Row(24)); };
  Script({{Shows("LINE 100"), {kKeyCtrlPgUp}},
          {[&] {
             // Returning false before recording means each view is stored once, when it is really
             // on the screen.
             if (!ScreenHas(" P:  1 ")) return false;
             see();
             return true;
           },
           {kKeyCtrlLeft}},
          {[&] {
             if (!ScreenHas("LINE 53")) return false;
             see();
             return true;
           },
           {kKeyCtrlPgDn}},
          {[&] {
             if (!ScreenHas("LINE 100")) return false;
             see();
             return true;
           },
           {kKeyAltX}}});
  TerminalMode(0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], "LINE 54|LINE 77");
  EXPECT_EQ(seen[1], "LINE 53|LINE 76");
  EXPECT_EQ(seen[2], "LINE 77|LINE 100");
}

TEST_F(TerminalModeTest, HelpAndBackToTheSameScreen) {
  host.Write("before help\r\n");
  Script({{Shows("before help"), {kAltH}},
          {Shows("ALT-X  =  P\x8E\x8EVALINTAAN"), {kAltH}},
          {Shows("ALT-B  =  l\x84het\x84 BREAK"), {kKeyAltQ}},
          {Shows("before help"), {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_FALSE(ScreenHas("BREAK"));
  // Neither the help keys nor the ALT-Q that closes help may reach the host.
  EXPECT_EQ(Sent(), "");
}

TEST_F(TerminalModeTest, PrintToggleAndHostXoffOnRowTwentyFive) {
  Script({{Shows(kBanner), {kAltP}},
          {Shows("  PRINT   "), {kAltP}},
          {[] { return !ScreenHas("PRINT"); }, {}},
          {HostSays("\x13"), {}},
          {Shows("SEIS"), {}},
          {HostSays("\x11"), {}},
          {[] { return !ScreenHas("SEIS"); }, {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_EQ(printRequest, 0);
}

TEST_F(TerminalModeTest, RepliesGoToTheHostUnlessTheKeyboardIsRaw) {
  // What follows the request shows once the request has been read.
  host.Write("\x1B[6nfirst");
  Script({{Shows("first"), {}}, {Always(), {kKeyAltX}}});
  TerminalMode(0);
  // The cursor position report went out through NextInput as typed bytes would.
  std::string got =
      host.Read(300, [](const std::string& s) { return s.find('R') != std::string::npos; });
  // The report says row 1, column 1 because the request came ahead of "first", before the cursor
  // moved.
  EXPECT_EQ(got, "\x1B[1;1R");

  savedState.debugKeyboard = 1;
  host.Write("\x1B[6nsecond");
  Script({{Shows("firstsecond"), {}}, {Always(), {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_EQ(host.Read(300), "");
}

TEST_F(TerminalModeTest, ResetClearsTheScreenAndRedraws) {
  host.Write("\x1B[7mreverse");
  Script({{Shows("reverse"), {kAltI}},
          {[] { return !ScreenHas("reverse"); }, Typed("x")},
          {Always(), {kKeyAltX}}});
  noLocalEcho = 0;
  TerminalMode(0);
  EXPECT_EQ(Row(1), "x");
  // Attribute 0x07 in the top left cell shows that the reset undid both the reverse video and the
  // cursor position.
  EXPECT_EQ(ScreenAttr(1, 1), 0x07);
}

TEST_F(TerminalModeTest, ScreenAndStateSurviveTheNextVisit) {
  // The sequence gives the row first: 5;10 is y = 5, x = 10.
  host.Write("first visit\r\n\x1B[5;10H");
  Script({{Shows("first visit"), {kKeyAltX}}});
  TerminalMode(0);
  ClearScreen();  // as the main menu does
  Script({{Shows(kBanner), {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_EQ(Row(1), "first visit");
  uint16_t x, y;
  GetCursor(x, y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 5);
}

}  // namespace

namespace {

TEST_F(TerminalModeTest, FlushDropsWhatTheHostSent) {
  // During the hold the bytes pile up unread. ALT-F waits until all 7 of "dropped" have arrived,
  // since any that came after the flush would be shown.
  Script({{Shows(kBanner), {kAltS}},
          {Shows("ODOTAN"), {}},
          {HostSays("dropped"), {}},
          {[] { return RingHolds(7); }, {AltLetterKey('F')}},  // ALT-F answers the hold
          {[] { return !ScreenHas("ODOTAN"); }, {}},
          {HostSays("kept"), {}},
          {Shows("kept"), {kKeyAltX}}});
  TerminalMode(0);
  // The pass that carries out the answer takes one byte first, as every pass does.
  EXPECT_TRUE(Row(1) == "kept" || Row(1) == "dkept") << Row(1);
}

TEST_F(TerminalModeTest, BreakClearsTheHostsXoff) {
  // The host never sends XON here, so only ALT-B can take SEIS away.
  Script({{Shows(kBanner), {}},
          {HostSays("\x13"), {}},
          {Shows("SEIS"), {AltLetterKey('B')}},
          {[] { return !ScreenHas("SEIS"); }, {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_EQ(hostXoff, 0);
}

// Without the 64 KB ring only the screen is kept: the scrolling keys do nothing and the
// state file holds one screen.
TEST_F(TerminalModeTest, WithoutTheRingScrollingDoesNothing) {
  uint8_t* ring = scrollbackRing;
  uint8_t fallback[kFallbackBytes] = {};
  scrollbackRing = fallback;
  scrollbackEnabled = false;
  ringPos = 0;
  host.Write("only screen\r\n");
  Script({{Shows("only screen"), {kKeyCtrlPgUp}},
          {[] { return !ScreenHas("P:"); }, {kKeyCtrlHome}},
          {Always(), {kKeyAltX}}});
  TerminalMode(0);
  EXPECT_FALSE(ScreenHas("P:"));
  EXPECT_EQ(ringPos, 0);
  // Each cell is a character and then its attribute, so four bytes are the first two cells.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fallback), 4), "o\x07n\x07");
  // The ring pointer is global while fallback lives on this test's stack, so it must be put back
  // before returning. The checks above are EXPECTs, which do not return early.
  scrollbackRing = ring;
  scrollbackEnabled = true;
}

}  // namespace
