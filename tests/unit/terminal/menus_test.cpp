// The settings, debug-terminal and conversion menus and the help texts, key by key on the
// headless screen.
#include "core/conversion.h"
#include "core/help_screens.h"
#include "core/line_speed.h"
#include "engine/work_area.h"
#include "hostfiles/host_file_manager.h"
#include "localfiles/file_list_screen.h"
#include "platform/keys.h"
#include "serial/serial.h"
#include "shell/conversion_menu.h"
#include "shell/debug_menu.h"
#include "shell/settings_menu.h"
#include "terminal/status_line.h"
#include "terminal/terminal_commands.h"
#include "terminal_fixture.h"

namespace {

// Gives the line settings, the scroll mode and the number of screens known start values, because
// the tests count key presses from them.
struct Menus : TerminalTest {
  void SetUp() override {
    TerminalTest::SetUp();
    savedState.lineSpeed = 19200;
    savedState.dataBits = 8;
    savedState.stopBits = 1;
    savedState.parity = 'N';
    savedState.scrollMode = 1;
    screensToKeep = 2;
  }
  // Only queues the keys, so it has to come before the call of the menu that reads them. Keys
  // without a character, such as Alt-X, go in the second argument.
  void Keys(std::string_view typed, std::vector<uint16_t> after = {}) {
    for (uint16_t k : Typed(typed)) screen.Press(k);
    for (uint16_t k : after) screen.Press(k);
  }
};

TEST_F(Menus, SettingsKeysCycle) {
  // 19200 -> 38400 -> 57600 -> 115200 -> 230400, kept in the record's 16 bits as 2304
  Keys("1111", {kKeyAltX});
  SettingsMenu();
  EXPECT_EQ(LineSpeed(), 230400u);
  EXPECT_EQ(uint16_t(savedState.lineSpeed), 2304);
  EXPECT_NE(Row(7).find("1 = linjanopeus            (230400)"), std::string::npos);
  // -> 110 ... -> 19200 -> 38400
  Keys(std::string(10, '1'), {kKeyAltX});
  // From 230400 the first press wraps to 110, the ninth reaches 19200 and the tenth 38400.
  SettingsMenu();
  EXPECT_EQ(LineSpeed(), 38400u);
  EXPECT_NE(Row(7).find("1 = linjanopeus            (38400)"), std::string::npos);
  savedState.lineSpeed = 1234;
  // A speed outside the list goes to 19200 at the first press. The two 2s take the data bits from
  // 8 to 7 and back, and the 3 takes the stop bits from 1 to 2. Parity passes M and S on the way
  // but stands at E on leaving, so the data bits remain 8.
  Keys("12234444447777777", {kKeyAltX});
  SettingsMenu();
  EXPECT_EQ(uint16_t(savedState.lineSpeed), 19200);
  EXPECT_EQ(uint16_t(savedState.dataBits), 8);
  EXPECT_EQ(uint16_t(savedState.stopBits), 2);
  EXPECT_EQ(savedState.parity, 'E');              // N E O M S N E
  EXPECT_EQ(uint16_t(savedState.scrollMode), 2);  // 1 2 256 257 258 0 1 2
  EXPECT_NE(Row(13).find("(keskeytyskielto + lumisadetta)"), std::string::npos);
}

TEST_F(Menus, ScreensToKeepWrapsAfterSeventeen) {
  screensToKeep = 0;
  // The values run from 0 to 17, so eighteen presses come back to 0 and seventeen stop at 17.
  Keys(std::string(18, '9'), {kKeyAltX});
  SettingsMenu();
  EXPECT_EQ(screensToKeep, 0);
  Keys(std::string(17, '9'), {kKeyAltX});
  SettingsMenu();
  EXPECT_EQ(screensToKeep, 17);
}

TEST_F(Menus, SettingsTextsAndToggles) {
  // Starts from no echo, so that the 5 turns local echo on and noLocalEcho ends at 0.
  noLocalEcho = 1;
  // The first step's keys wait for the menu to be drawn, and the closing 0 waits until the screen
  // shows all the changed texts together. The speed and scroll texts come from the values in
  // SetUp.
  Script({{[] { return ScreenHas("5 = paikalliskaiku         (ei kaikua)"); }, Typed("56BC")},
          {[] {
             return ScreenHas("5 = paikalliskaiku         (paikalliskaiku)") &&
                    ScreenHas("6 = ASCII                  (USA-ASCII)") &&
                    ScreenHas("B = p\x84\x84kone                (muut)") &&
                    ScreenHas("C = tiedostojen nimet      (kirjoitetaan)") &&
                    ScreenHas("1 = linjanopeus            (19200)") &&
                    ScreenHas("7 = rullausmuoto           (keskeytyskielto + vilkkurullaus)");
           },
           Typed("0")}});
  SettingsMenu();
  EXPECT_EQ(noLocalEcho, 0);
  EXPECT_EQ(savedState.usAscii, 1);
  EXPECT_EQ(savedState.hostType, 1);
  EXPECT_EQ(uint16_t(savedState.nameSource), 1);
}

TEST_F(Menus, MarkOrSpaceParityKeepsTheMenuOpenWithSevenBits) {
  // Four presses take parity from N through E, O and M to S. The first 0 then finds S with 8 data
  // bits: it sets 7, tells so in row 25 and stays in the menu. The second 0, sent once the 7 is on
  // the screen, leaves.
  Script({{[] { return ScreenHas("4 = pariteetti             (N)"); }, Typed("44440")},
          {[] { return ScreenHas("2 = databittien lukum\x84\x84r\x84  (7)"); }, Typed("0")}},
         8);
  SettingsMenu();
  ASSERT_EQ(screen.forcedRows25.size(), 1u);
  EXPECT_EQ(screen.forcedRows25[0],
            "Pariteettill\x84 S tai M sallittu vain 7 data  :  8 data -> 7 data");
  EXPECT_EQ(savedState.parity, 'S');
  EXPECT_EQ(uint16_t(savedState.dataBits), 7);
  uint32_t speed;
  uint16_t data, stop;
  char parity;
  // Asks the serial layer and not savedState, which shows that leaving the menu passed the
  // settings on to the line.
  SerialGetLine(speed, data, stop, parity);
  EXPECT_EQ(data, 7);
  EXPECT_EQ(parity, 'S');
}

TEST_F(Menus, AltXLeavesAndProgramsTheLine) {
  // Alt-X leaves without the 0 key, and the changed speed must still reach the line.
  Keys("1", {kKeyAltX});
  SettingsMenu();
  uint32_t speed;
  uint16_t data, stop;
  char parity;
  SerialGetLine(speed, data, stop, parity);
  EXPECT_EQ(speed, 38400u);
}

TEST_F(Menus, AFastLineIsReportedAsTheFastestSpeedCode) {
  Keys("11", {kKeyAltX});  // 19200 -> 38400 -> 57600
  SettingsMenu();
  // Clears the reply buffer before asking, so that the returned string holds this one answer. Both
  // calls expect the same 128;128, at 57600 as well as at 230400.
  auto reply = [] {
    unsaved.reply_count = unsaved.reply_read = 0;
    FeedString("\x1b[x");
    return std::string(reinterpret_cast<const char*>(unsaved.reply_buf), unsaved.reply_count);
  };
  EXPECT_EQ(reply(), "\x1b[2;1;1;128;128;1;0x");
  Keys("11", {kKeyAltX});  // -> 115200 -> 230400
  SettingsMenu();
  EXPECT_EQ(reply(), "\x1b[2;1;1;128;128;1;0x");
}

TEST_F(Menus, BackgroundKeyChangesEveryUiAttribute) {
  // A copy taken before the key press. The colour has to change in all five attributes compared
  // below, or parts of the screen would keep the old background.
  const UiAttributes before = uiAttributes;
  Keys("8", {kKeyAltX});
  SettingsMenu();
  EXPECT_EQ(savedState.engineState.bytes[17], 8);
  EXPECT_NE(uiAttributes.attrNormal, before.attrNormal);
  EXPECT_NE(uiAttributes.attrBright, before.attrBright);
  EXPECT_NE(uiAttributes.attrBrightUnderline, before.attrBrightUnderline);
  EXPECT_NE(uiAttributes.attrReverse, before.attrReverse);
  EXPECT_NE(uiAttributes.attrReverseBlink, before.attrReverseBlink);
  EXPECT_EQ(ScreenAttr(5, 6), uiAttributes.attrNormal);  // drawn again in the new colours
}

TEST_F(Menus, EditingTheNamesAndAltXInAField) {
  stateFileName = "OLD.DAT";
  Keys("A");
  // The field opens with the old name in it. End and seven backspaces remove the seven characters
  // of OLD.DAT before the new name is typed.
  screen.Press(kKeyEnd);
  for (int i = 0; i < 7; ++i) screen.Press(kKeyBackspace);
  Keys("NEW.DAT\r");
  // Alt-X pressed inside the D field ends the menu as well, with no 0 needed, and is still in
  // lastKey afterwards.
  Keys("D", {kKeyAltX});
  SettingsMenu();
  EXPECT_EQ(stateFileName, std::string_view("NEW.DAT"));
  EXPECT_EQ(lastKey, kKeyAltX);
}

TEST_F(Menus, DebugTerminalMenuChoicesAndSettings) {
  struct Case {
    std::string keys;
    int16_t result;
  };
  // Letters work in either case beside the digits, 0 gives -2, and keys without a meaning are
  // passed over: in x9T the T decides.
  const Case cases[] = {{"1", 0}, {"h", 1}, {"C", 2}, {"t", 3}, {"0", -2}, {"x9T", 3}};
  for (const Case& c : cases) {
    Keys(c.keys);
    EXPECT_EQ(DebugTerminalMenu(), c.result) << c.keys;
  }
  screen.Press(kKeyAltX);
  EXPECT_EQ(DebugTerminalMenu(), -1);
  // Key 2 steps the line change from 2 round to 0, and key 3 turns the keyboard setting from 0 to
  // 1. Both are changed in place, and the menu stays open until the 0.
  savedState.debugLineChange = 2;
  savedState.debugKeyboard = 0;
  Script({{[] { return ScreenHas("2 = debugger rivinvaihto   (vaihto lf)"); }, Typed("23")},
          {[] {
             return ScreenHas("2 = debugger rivinvaihto   (ei vaihtoa)") &&
                    ScreenHas("3 = n\x84pp\x84imist\x94            (IBM PC)");
           },
           Typed("0")}});
  EXPECT_EQ(DebugTerminalMenu(), -2);
  EXPECT_EQ(savedState.debugLineChange, 0);
  EXPECT_EQ(savedState.debugKeyboard, 1);
}

TEST_F(Menus, HelpTextsWhereTheyBelong) {
  // Cleared before each help text, so that rows left by the one before cannot satisfy a check.
  ClearScreen();
  DrawTerminalHelp();
  EXPECT_EQ(Row(2), "Valitse:");
  EXPECT_EQ(Row(11),
            "    ALT-Y  =  l\x84het\x84 KERMIT-FIN paketti  ALT-U = l\x84het\x84 seuraava rivi");
  EXPECT_EQ(ScreenAttr(1, 2), uiAttributes.attrBright);
  EXPECT_EQ(ScreenAttr(5, 3), uiAttributes.attrNormal);
  ClearScreen();
  DrawLocalFileHelp();
  EXPECT_EQ(Row(24), " Jatka valitsemalla tai paina v\x84lily\x94nti\x84!");
  EXPECT_EQ(ScreenAttr(2, 24), uiAttributes.attrBright);
  ClearScreen();
  DrawHostFileHelp();
  EXPECT_EQ(Row(6), "   RETURN = valitse tiedoto(t) / vaihda hakemisto");
  uint16_t x, y;
  GetCursor(x, y);
  EXPECT_EQ(y, 23);  // left after the closing line
  EXPECT_EQ(x, 53);
}

TEST_F(Menus, ConversionMenuBuiltInAndOwnPairs) {
  savedState.conversionMode = '1';
  SelectBuiltInPair('1');
  Keys("2");
  // The 0 is typed once the PC side of pair 2 is on the screen, which shows that the choice was
  // drawn before leaving.
  Script({{[] { return ScreenHas("Mikro :\x8E\x99\x8F\x84\x94\x86\x1A"); }, Typed("0")}});
  ConversionMenu();
  EXPECT_EQ(savedState.conversionMode, '2');
  EXPECT_EQ(savedState.pairHost, std::string_view("AOAaoa "));
  EXPECT_EQ(conversionTable[0x8F], 'A');  // PC to host on leaving

  // An own pair "ab" / "x" is padded; "a" / "xy" is refused and edited again.
  Keys("5ab\rx\r0");
  ConversionMenu();
  EXPECT_EQ(savedState.ownPc, std::string_view("ab"));
  EXPECT_EQ(savedState.ownHost, std::string_view("x "));
  // The padding blank is b's partner, so b turns into a blank, where without padding it would stay
  // b.
  EXPECT_EQ(conversionTable['b'], ' ');
  bool refused = false;
  Keys("5");
  // The field still holds ab, and the one after it x and a blank. Three Dels are enough to empty
  // either.
  for (int i = 0; i < 3; ++i) screen.Press(kKeyDel);
  Keys("a\r");
  for (int i = 0; i < 3; ++i) screen.Press(kKeyDel);
  Keys("xy\r");
  Script({{[&] {
             // The assignment stores the result for the check after the menu and also returns it
             // as the step's condition.
             return refused = ScreenHas("Ensimm\x84isen jonon t\x84ytyy olla pitempi kuin toisen!");
           },
           {kKeyAltX}}});
  ConversionMenu();
  EXPECT_TRUE(refused);
  // The refused strings leave the mode at 5, but the pair in use is still the one accepted before.
  EXPECT_EQ(savedState.conversionMode, '5');
  EXPECT_EQ(savedState.pairPc, std::string_view("ab"));  // the previous pair stays
}

}  // namespace

namespace {

TEST_F(Menus, AskChoiceTakesOneTwoOrThree) {
  struct Case {
    std::vector<uint16_t> keys;
    int result;
  };
  const std::vector<Case> cases = {
      {Typed("2"), 2}, {Typed("x93"), 3}, {Typed("0"), 0}, {{kKeyAltX}, 0}, {Typed("a1"), 1}};
  // Keys that are no choice are passed over until one fits, so x93 gives 3. Both 0 and Alt-X give
  // 0, and the question is still in row 25 after the answer.
  for (const Case& c : cases) {
    for (uint16_t k : c.keys) screen.Press(k);
    EXPECT_EQ(AskChoice(" Valitse (1/2/3) ?"), c.result);
    EXPECT_EQ(Row(25), " Valitse (1/2/3) ?");
    EXPECT_EQ(ScreenAttr(2, 25), uiAttributes.attrBright);
  }
}

}  // namespace
