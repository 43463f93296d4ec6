/*
 * Checks the line editor EditField, the prompt built on it, the notices and the derivation of the
 * screen attributes. Keys are queued beforehand, or given by onScriptDry when the code under test
 * waits, which is the moment to look at the screen in mid-edit. The editor's result is the text
 * together with the key that ended it. Field width depends on the starting column and on what
 * already stands on the row, so tests that reuse a row must clear it.
 */
#include "core/ui.h"
#include "localfiles/name_prompt.h"

#include "shell_fixture.h"

namespace {

// One run of the editor. x matters because the field reaches at most to column 80: x = 79 leaves
// two columns.
struct EditCase {
  const char* name;
  const char* initial;
  uint16_t x;
  CharSet allowed;
  std::vector<uint16_t> keys;
  const char* text;
  uint16_t key;
};

// The sets whose letters come out in upper case carry member 255; the set that keeps them as typed
// carries member 0 instead. The argument is a copy, so the caller's set is not altered.
CharSet Upper(CharSet s) { return s.set(255); }
// Starts at "!", so the blank is not a member. Typing one then cuts the text at the cursor, while
// kWithBlanks accepts it as a character.
const CharSet kNames = Upper(CharRange('!', '~') | CharRange(0x80, 0xFD));
const CharSet kAsTyped = CharRange('!', '~').set(0);
const CharSet kWithBlanks = Upper(CharRange(' ', '~'));

uint16_t K(char c) { return uint16_t(ScanCodeOf(uint8_t(c)) << 8 | uint8_t(c)); }
std::vector<uint16_t> Typed(const std::string& s) {
  std::vector<uint16_t> v;
  for (char c : s) v.push_back(K(c));
  return v;
}
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

class EditFieldTest : public ShellTest {};

// Editing starts at position 1 in overwrite mode, which explains several results. K('b') after one
// Right turns AC into AB, and ABC only once Ins has been pressed. At column 80 the second letter
// replaces the first, so xy leaves Y. With x = 79 the extra Right keys stop at position 2, where z
// lands.
TEST_F(EditFieldTest, KeyByKey) {
  const EditCase cases[] = {
      {"typed letters become upper case", "", 10, kNames,
       Typed("abc") + std::vector<uint16_t>{kKeyEnter}, "ABC", kKeyEnter},
      {"character 0 in the set keeps them as typed", "", 10, kAsTyped,
       Typed("abc") + std::vector<uint16_t>{kKeyEnter}, "abc", kKeyEnter},
      {"a blank typed at position 4 cuts ABC.DEF",
       "ABC.DEF",
       10,
       kNames,
       {kKeyHome, kKeyRight, kKeyRight, kKeyRight, K(' '), kKeyEnter},
       "ABC",
       kKeyEnter},
      {"ALT-X gives back the initial text after edits", "ABC", 10, kNames,
       Typed("xyz") + std::vector<uint16_t>{kKeyAltX}, "ABC", kKeyAltX},
      {"Backspace at the end",
       "ABC",
       10,
       kNames,
       {kKeyEnd, kKeyBackspace, kKeyEnter},
       "AB",
       kKeyEnter},
      {"Backspace at position 1 deletes the first",
       "ABC",
       10,
       kNames,
       {kKeyBackspace, kKeyEnter},
       "BC",
       kKeyEnter},
      {"Del at Home", "ABC", 10, kNames, {kKeyDel, kKeyEnter}, "BC", kKeyEnter},
      {"insert mode inserts",
       "AC",
       10,
       kNames,
       {kKeyRight, kKeyIns, K('b'), kKeyEnter},
       "ABC",
       kKeyEnter},
      {"overwrite is the start mode",
       "AC",
       10,
       kNames,
       {kKeyRight, K('b'), kKeyEnter},
       "AB",
       kKeyEnter},
      {"End goes after the last character",
       "AB",
       10,
       kNames,
       {kKeyEnd, K('c'), kKeyEnter},
       "ABC",
       kKeyEnter},
      {"Left stops at 1, Right at the width",
       "A",
       79,
       kNames,
       {kKeyLeft, kKeyLeft, kKeyRight, kKeyRight, kKeyRight, K('z'), kKeyEnter},
       "AZ",
       kKeyEnter},
      {"at column 80 the field is one column", "", 80, kNames,
       Typed("xy") + std::vector<uint16_t>{kKeyEnter}, "Y", kKeyEnter},
      {"characters outside the set are ignored", "", 10, CharRange('0', '9'),
       Typed("1a2") + std::vector<uint16_t>{kKeyEnter}, "12", kKeyEnter},
      {"ALT-Q ends as Enter; trailing blanks go", "", 10, kWithBlanks,
       Typed("a b  ") + std::vector<uint16_t>{kKeyAltQ}, "A B", kKeyAltQ},
      {"other keys are ignored", "A", 10, kNames, {kKeyF1, kKeyPgUp, kKeyEnter}, "A", kKeyEnter},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    screen.keys.assign(c.keys.begin(), c.keys.end());
    MoveCursorTo(c.x, 5);
    ShortStr text;
    uint16_t key = 0;
    EditField(text, c.initial, c.allowed, key);
    EXPECT_EQ(text.str(), c.text);
    EXPECT_EQ(key, c.key);
    // A key left over would mean that the editor ended too early.
    EXPECT_TRUE(screen.keys.empty());
    // Text left on row 5 could end the next case's field too soon.
    ClearScreen();
  }
}

// The Q in column 15 limits the field to columns 10 to 14. A to D fill the first four, then E, F
// and G overwrite each other in the last one, leaving ABCDG.
TEST_F(EditFieldTest, TheFieldEndsBeforeTextOnTheScreenAndIsDrawnBright) {
  WriteTextAt(15, 5, 0x07, "Q", 0);
  screen.keys.assign({K('a'), K('b'), K('c'), K('d'), K('e'), K('f'), K('g')});
  std::vector<uint16_t> seen;
  screen.onScriptDry = [&] {
    // The checks run once, when all letters are taken and the editor waits. Enter is pressed from
    // here because nothing else would end the edit.
    if (screen.keys.empty() && seen.empty()) {
      seen.push_back(1);
      EXPECT_EQ(ScreenRow(5), "         ABCDGQ");
      EXPECT_EQ(ScreenAttr(10, 5), uiAttributes.attrBright);
      EXPECT_EQ(videoMemory.cursorX, 14);  // stays on the last column of the field
      screen.Press(kKeyEnter);
    }
  };
  MoveCursorTo(10, 5);
  ShortStr text;
  uint16_t key;
  EditField(text, "", kNames, key);
  EXPECT_EQ(text.str(), "ABCDG");
}

// Alt-X restores the initial value in the result but not on the screen, where the field is left
// blank.
TEST_F(EditFieldTest, AltXBlanksTheFieldOnTheScreen) {
  Keys({K('z'), kKeyAltX});
  MoveCursorTo(10, 7);
  ShortStr text;
  uint16_t key;
  EditField(text, "OLD", kNames, key);
  EXPECT_EQ(text.str(), "OLD");
  EXPECT_EQ(ScreenRow(7), "");
}

TEST_F(EditFieldTest, InsertModeShowsABlockCursor) {
  int top = -1;
  Keys({kKeyIns});
  // The cursor shape has to be read while the editor still waits in insert mode, as it is set back
  // on leaving. The start value -1 lets the reading happen once.
  screen.onScriptDry = [&] {
    if (top < 0) {
      top = videoMemory.cursorScanTop;
      screen.Press(kKeyEnter);
    }
  };
  MoveCursorTo(1, 3);
  ShortStr text;
  uint16_t key;
  EditField(text, "", kNames, key);
  EXPECT_EQ(top, 0);                        // full block while inserting
  EXPECT_GT(videoMemory.cursorScanTop, 6);  // an underline again afterwards
  EXPECT_LE(videoMemory.cursorScanTop, videoMemory.cursorScanBottom);
}

// The mask shapes the name on offer: *.BAK turns REPORT.TXT into REPORT.BAK. Seven Del keys empty
// OLD.TXT, and the initial name comes back instead of an empty one. Alt-X returns the initial name
// as well.
TEST_F(EditFieldTest, PromptFieldOffersTheMaskedNameAndKeepsAValueThatIsEmptied) {
  struct Case {
    const char* initial;
    const char* mask;
    std::vector<uint16_t> keys;
    const char* result;
  } cases[] = {
      {"REPORT.TXT", "*.BAK", {kKeyEnter}, "REPORT.BAK"},
      {"OLD.TXT",
       "",
       {kKeyDel, kKeyDel, kKeyDel, kKeyDel, kKeyDel, kKeyDel, kKeyDel, kKeyEnter},
       "OLD.TXT"},
      // The blank cuts the name there, and typing goes on at its end.
      {"", "", Typed("new file") + std::vector<uint16_t>{kKeyEnter}, "NEWFILE"},
      {"", "*.*", Typed("a.b") + std::vector<uint16_t>{kKeyEnter}, "A.B"},
      {"X.TXT", "", {kKeyAltX}, "X.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.initial);
    // The previous prompt must go first, since a field ends where text already stands.
    ClearToEol(1, 25);
    screen.keys.assign(c.keys.begin(), c.keys.end());
    // A value that no case expects, so a result that was never written is noticed.
    ShortStr result = "UNCHANGED";
    uint16_t key;
    PromptField("Tiedosto: ", c.initial, c.mask, result, key);
    EXPECT_EQ(result.str(), c.result);
  }
  EXPECT_EQ(ScreenRow(25).substr(0, 12), "Tiedosto:  >");
  EXPECT_EQ(ScreenAttr(1, 25), uiAttributes.attrBright);
}

class NoticeTest : public ShellTest {};

TEST_F(NoticeTest, ClearScreenHomesTheCursorWithRow25Blank) {
  WriteTextAt(1, 25, 0x70, "status", 0);
  WriteTextAt(1, 3, 0x07, "text", 0);
  MoveCursorTo(40, 12);
  ClearScreen();
  EXPECT_EQ(ScreenRow(25), "");
  EXPECT_EQ(ScreenRow(3), "");
  EXPECT_EQ(Cursor(), std::make_pair(1, 1));
}

TEST_F(NoticeTest, NotSucceededRingsAndWritesRow25) {
  NotSucceededNotice();
  EXPECT_EQ(ScreenRow(25), "        EI ONNISTUNUT!  Jatka  ESC  ja yrit\x84 uudelleen!");
  EXPECT_EQ(ScreenAttr(1, 25), uiAttributes.attrReverse);
  // Column 32 is the E of ESC, the one word that blinks; column 40 is back in plain reverse.
  EXPECT_EQ(ScreenAttr(32, 25), uiAttributes.attrReverseBlink);
  EXPECT_EQ(ScreenAttr(40, 25), uiAttributes.attrReverse);
  EXPECT_EQ(screen.bells, 1);
  EXPECT_TRUE(screen.keys.empty());
}

// A pending value is 1000h plus the error code: 1005h shows error 5, and 1000h alone is a success
// that outranks an earlier file error. With 0 pending the last file operation decides, so the
// failed open shows error 2. Only Esc and Alt-X end the wait; the letter and Enter in the first
// case are passed over.
TEST_F(NoticeTest, IOErrorWaitsForEscOrAltXAndClearsRow1) {
  struct Case {
    uint16_t pending;
    bool fileError;  // a failed file operation instead
    std::vector<uint16_t> keys;
    const char* shown;
    bool failed;
    uint16_t key;
  } cases[] = {
      {0x1005, false, {K('a'), kKeyEnter, kKeyEsc}, "IO-virhe 5! Jatka ESC", true, kKeyEsc},
      {0x1000 | 240, false, {kKeyAltX}, "IO-virhe 240! Jatka ESC", true, kKeyAltX},
      {0, true, {kKeyEsc}, "IO-virhe 2! Jatka ESC", true, kKeyEsc},
      {0x1000, true, {}, "", false, 0},  // a pending success shows nothing, whatever came before
      {0, false, {}, "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // Takes away an error left by earlier work, so that a case sees only its own.
    TakeDosError();
    if (c.fileError) {
      int handle;
      DosOpen("NOSUCH.TXT", kDosReadOnly, handle);
    }
    pendingDosError = c.pending;
    // The keys come once the notice waits, so that the screen can be read then.
    std::string during;
    bool pressed = false;
    screen.onScriptDry = [&] {
      if (pressed) return;
      pressed = true;
      during = ScreenRow(1);
      for (uint16_t k : c.keys) screen.Press(k);
    };
    lastKey = 0;
    // Preset to the wrong answer so that IOErrorNotice has to set it.
    bool failed = !c.failed;
    IOErrorNotice(failed);
    EXPECT_EQ(failed, c.failed);
    EXPECT_EQ(during, c.shown);
    if (c.failed) { EXPECT_EQ(lastKey, c.key); }
    EXPECT_EQ(ScreenRow(1), "");
    EXPECT_EQ(pendingDosError, 0);
    // The handler refers to variables of this round, so it is detached before they go out of
    // scope.
    screen.onScriptDry = nullptr;
  }
}

TEST_F(NoticeTest, UiAttributesFollowTheTableAndTheBackground) {
  // Normal, bright, bright underline, reverse, reverse blink.
  auto derived = [] {
    // uiAttributes holds computed values, so a change in the table shows only after deriving
    // again.
    DeriveUiAttributes();
    const auto& a = uiAttributes;
    return std::vector<int>{a.attrNormal, a.attrBright, a.attrBrightUnderline, a.attrReverse,
                            a.attrReverseBlink};
  };
  EXPECT_EQ(derived(), (std::vector<int>{0x07, 0x0F, 0x09, 0x70, 0xF0}));
  // Flipping this bit moves every entry to its counterpart on the other background: normal goes
  // from 07h to 70h and reverse from 70h to 07h.
  savedState.engineState.bytes[17] ^= 8;  // the settings menu's background key
  EXPECT_EQ(derived(), (std::vector<int>{0x70, 0x78, 0x7E, 0x07, 0x87}));
}
