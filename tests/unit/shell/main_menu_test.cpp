/*
 * Runs MainMenu against a scripted headless screen and checks its texts, its status line, the
 * start directory keys and the ways out. A test fills steps; whenever the screen runs out of keys
 * the next step looks at what the menu has drawn and returns the keys to press. MainMenu returns
 * after "0" or Alt-Z, so each script has to end with one of them. A test that calls MainMenu more
 * than once must set next back to 0 along with the new steps.
 */
#include <functional>

#include "shell/options.h"
#include "shell/startup.h"
#include "shell_fixture.h"

namespace {
// Scan code in the high byte, character in the low one: K('a') is 1E61h.
uint16_t K(char c) { return uint16_t(ScanCodeOf(uint8_t(c)) << 8 | uint8_t(c)); }
}  // namespace

class MainMenuTest : public ShellTest {
 protected:
  // Each time the menu waits for a key, the next step looks at the screen and gives keys.
  std::vector<std::function<std::vector<uint16_t>()>> steps;
  // Index of the step to run next. It moves on before the step's keys are pressed.
  size_t next = 0;
  // The base fixture has to come first, because it resets the saved state and would wipe the
  // values set here. They give status row 1 a known content.
  void SetUp() override {
    ShellTest::SetUp();
    ParseOptionString(kDefaultOptionString);
    noLocalEcho = 1;
    alphabetText = "SUOMI-ASCII";
    savedState.pairPc = "\x8E";
    savedState.pairHost = "[";
    // Once the steps are used up no key is pressed, so a script without an ending key leaves the
    // menu waiting.
    screen.onScriptDry = [this] {
      if (next < steps.size())
        for (uint16_t k : steps[next++]()) screen.Press(k);
    };
  }
};

TEST_F(MainMenuTest, RowsTextsAndAttributes) {
  std::vector<std::string> rows;
  // The rows are copied while the menu waits for its first key, before "0" is echoed on row 24.
  steps = {[&] {
    for (int y = 1; y <= 25; ++y) rows.push_back(ScreenRow(y));
    return std::vector<uint16_t>{K('0')};
  }};
  terminalType = 0;
  MainMenu();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "COM1 Linja: 19200 8 1 N ei kaikua SUOMI-ASCII   1: \x8E <--> [   VAX");
  const std::pair<int, const char*> expected[] = {
      {3, "Valitse:"},
      {5, "    0 = LOPPU"},
      {7, "    1 = P\x84\x84teohjelma"},
      {9, "    2 = Linja- ja p\x84\x84teparametrien asetus"},
      {11, "    3 = L\x84het\x84 mikrolta bin\x84\x84ritiedosto(t) (ei muunnosta)"},
      {12, "    4 = L\x84het\x84 mikrolta ASCII-tiedosto(t)  (muunnos)"},
      {14, "    5 = Lue p\x84\x84koneelta bin\x84\x84ritiedosto(t) (ei muunnosta)"},
      {15, "    6 = Lue p\x84\x84koneelta ASCII-tiedosto(t)  (muunnos)"},
      {17, "    M = vaihda tiedonsiirtomuunnos mikro <--> p\x84\x84kone"},
      {19, "    D = Debug p\x84\x84te-emulointi"},
      {21, "    L = Levytiedostojen k\x84sittely"},
      {22, "    V = P\x84\x84koneen tiedostojen k\x84sittely"},
  };
  // Screen rows count from 1 and the vector from 0, so row 3 is rows[2].
  for (auto& [row, text] : expected) EXPECT_EQ(rows[size_t(row - 1)], text) << row;
  for (int row : {2, 4, 6, 8, 10, 13, 16, 18, 20, 23, 24})
    EXPECT_EQ(rows[size_t(row - 1)], "") << row;
  EXPECT_FALSE(rows[24].empty());
  EXPECT_EQ(ScreenAttr(1, 3), uiAttributes.attrBright);
  EXPECT_EQ(ScreenAttr(5, 5), uiAttributes.attrNormal);
  EXPECT_EQ(ScreenRow(24), "    0");  // the key chosen, in bright
  EXPECT_EQ(ScreenAttr(5, 24), uiAttributes.attrBright);
  EXPECT_EQ(int(terminalType), 0);  // "0" leaves the terminal type for the next run
  EXPECT_EQ(lastMenuKey, '0');
}

// The echo flag is negative: 0 shows "paikalliskaiku" and 1 shows "ei kaikua". Host type 0 reads
// VAX and 1 reads muut.
TEST_F(MainMenuTest, StatusLineTexts) {
  struct Case {
    uint16_t echo;
    uint8_t hostType;
    const char* alphabet;
    const char* line;
  } cases[] = {
      {0, 1, "USA-ASCII",
       "COM1 Linja: 19200 8 1 N paikalliskaiku USA-ASCII   1: \x8E <--> [   muut"},
      {1, 0, "SUOMI-ASCII", "COM1 Linja: 19200 8 1 N ei kaikua SUOMI-ASCII   1: \x8E <--> [   VAX"},
  };
  for (auto& c : cases) {
    noLocalEcho = c.echo;
    savedState.hostType = c.hostType;
    alphabetText = c.alphabet;
    std::string line;
    next = 0;
    steps = {[&] {
      line = ScreenRow(1);
      return std::vector<uint16_t>{K('0')};
    }};
    MainMenu();
    EXPECT_EQ(line, c.line);
  }
}

// All five keys are queued at once, so the second step runs only after the menu has taken every
// one of them. Row 24 still being empty shows that none was echoed as a choice.
TEST_F(MainMenuTest, OtherKeysAreIgnoredAndTheLoopGoesOn) {
  std::string beforeZero;
  steps = {
      [] {
        return std::vector<uint16_t>{K('x'), K('9'), kKeyF1, kKeyEnter, kKeyAltX};
      },
      [&] {
        beforeZero = ScreenRow(24);
        return std::vector<uint16_t>{K('0')};
      },
  };
  MainMenu();
  EXPECT_EQ(beforeZero, "");  // no key of the key set was taken
  EXPECT_TRUE(screen.keys.empty());
}

// "=" makes the current directory the start directory, and "." changes to the start directory. A
// pending copy survives only a repeat of the last menu key, which is why lastMenuKey is preset to
// "=" before "=" is pressed. The second "." aims at a directory that does not exist, so the notice
// with DOS error 3 appears and waits for Esc; that wait is what calls the fourth step.
TEST_F(MainMenuTest, StartDirectoryKeysAndTheCopyThatTheyCancel) {
  startDirectory = "D:\\";
  std::vector<std::string> seen;
  steps = {
      [&] {
        EXPECT_EQ(DosChangeDirectory("D:\\HOME"), kDosOk);
        copyPending = true;
        lastMenuKey = '=';
        return std::vector<uint16_t>{K('=')};  // the same key: the copy still waits
      },
      [&] {
        seen.push_back(startDirectory.str());
        EXPECT_TRUE(copyPending);
        EXPECT_EQ(int(terminalType), -1);
        return std::vector<uint16_t>{K('.')};  // another key cancels it
      },
      [&] {
        EXPECT_FALSE(copyPending);
        EXPECT_EQ(DosChangeDirectory("D:\\"), kDosOk);
        startDirectory = "D:\\NOSUCH";
        return std::vector<uint16_t>{K('.')};
      },
      [&] {
        seen.push_back(ScreenRow(1));  // the I/O error notice of the failed change
        return std::vector<uint16_t>{kKeyEsc};
      },
      [] { return std::vector<uint16_t>{K('0')}; },
  };
  terminalType = 0;
  MainMenu();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "D:\\HOME");
  EXPECT_EQ(seen[1], "IO-virhe 3! Jatka ESC");
}

// The result 4 stands for D:, counting from A = 1. Drive 0 in DosGetCurrentDirectory asks for the
// current drive, so the last check covers both the drive and its directory.
TEST_F(MainMenuTest, StartDirectoryKeyComesBackFromAnotherDrive) {
  startDirectory = "D:\\HOME";
  ShortStr current;
  uint8_t drive = 0;
  steps = {
      [] {
        EXPECT_EQ(DosSetDrive(3), kDosOk);
        return std::vector<uint16_t>{K('.')};
      },
      [&] {
        drive = DosCurrentDrive();
        EXPECT_EQ(DosGetCurrentDirectory(0, current), kDosOk);
        return std::vector<uint16_t>{K('0')};
      },
  };
  terminalType = 0;
  MainMenu();
  EXPECT_EQ(drive, 4);
  EXPECT_EQ(current.str(), "D:\\HOME");
}

// The fixture registers Alt-Z as the hot key that raises quitFlag and reports Alt-X, hence a
// lastKey that differs from the key pressed.
TEST_F(MainMenuTest, AltZEndsTheMenu) {
  steps = {[] { return std::vector<uint16_t>{kKeyAltZ}; }};
  MainMenu();
  EXPECT_EQ(quitFlag, 1);
  EXPECT_EQ(lastKey, kKeyAltX);
}

TEST_F(MainMenuTest, RowOneFollowsTheCharacterSetChosenInTheSettings) {
  // From each set to the other and back: row 1 names the set the terminal now uses.
  for (uint8_t start : {uint8_t(0), uint8_t(1)}) {
    savedState.usAscii = start;
    // alphabetText has to be brought in line with usAscii before the menu first draws row 1.
    SelectAlphabet();
    std::vector<std::string> shown;
    next = 0;
    steps = {
        [&] {
          shown.push_back(ScreenRow(1));
          // "2" opens the settings menu. The next step's "6" switches the set and its "0" returns
          // to the main menu, which draws row 1 again.
          return std::vector<uint16_t>{K('2')};
        },
        [] {
          return std::vector<uint16_t>{K('6'), K('0')};
        },  // the settings menu
        [&] {
          shown.push_back(ScreenRow(1));
          return std::vector<uint16_t>{K('2')};
        },
        [] {
          return std::vector<uint16_t>{K('6'), K('0')};
        },
        [&] {
          shown.push_back(ScreenRow(1));
          return std::vector<uint16_t>{K('0')};
        },
    };
    MainMenu();
    const std::string first = start ? "USA-ASCII" : "SUOMI-ASCII";
    const std::string other = start ? "SUOMI-ASCII" : "USA-ASCII";
    ASSERT_EQ(shown.size(), 3u);
    // The blanks on both sides make sure that the whole name is matched.
    EXPECT_NE(shown[0].find(" " + first + " "), std::string::npos) << shown[0];
    EXPECT_NE(shown[1].find(" " + other + " "), std::string::npos) << shown[1];
    EXPECT_NE(shown[2].find(" " + first + " "), std::string::npos) << shown[2];
    // Two switches lead back to the set that the round began with.
    EXPECT_EQ(savedState.usAscii, start);
  }
}
