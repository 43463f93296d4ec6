// The window's keys give the same BIOS words as the same keys do in the tty frontend.
#include "platform/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/keys.h"

namespace {

// Gives the word the terminal's decoder makes of these bytes, the yardstick for the window's keys.
// The bytes arrive at one moment, as a burst, and the expiry then settles an ESC still waiting for
// more. Only the first key is returned, or 0 if there is none, so pass the bytes of a single key.
uint16_t TtyKey(const std::string& bytes) {
  KeyDecoder d;
  for (unsigned char c : bytes) d.Feed(c, 1000);
  d.Expire(1000 + KeyDecoder::kEscWaitMs);
  return d.HasKey() ? d.TakeKey() : 0;
}

// The order is shift, ctrl, alt, NumLock; the calls below pass bare booleans, so changing it would
// silently change what they test.
KeyModifiers Mods(bool shift, bool ctrl, bool alt, bool numLock = false) {
  KeyModifiers m;
  m.shift = shift, m.ctrl = ctrl, m.alt = alt, m.numLock = numLock;
  return m;
}

TEST(SdlKeys, CursorEditingAndFunctionKeysAsInTheTtyFrontend) {
  // xterm's sequences with its modifier parameter: 2 shift, 3 alt, 5 ctrl.
  struct Case {
    SDL_Keycode sym;
    // The letter that ends the sequence: "D" alone becomes ESC [ D, and with ctrl ESC [ 1 ; 5 D.
    const char* xterm;
  } cases[] = {
      {SDLK_UP, "A"},   {SDLK_DOWN, "B"}, {SDLK_RIGHT, "C"},
      {SDLK_LEFT, "D"}, {SDLK_HOME, "H"}, {SDLK_END, "F"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BiosKeyOf(c.sym, Mods(false, false, false)), TtyKey(std::string("\x1b[") + c.xterm))
        << c.xterm;
    EXPECT_EQ(BiosKeyOf(c.sym, Mods(false, true, false)), TtyKey(std::string("\x1b[1;5") + c.xterm))
        << c.xterm;
    EXPECT_EQ(BiosKeyOf(c.sym, Mods(false, false, true)), TtyKey(std::string("\x1b[1;3") + c.xterm))
        << c.xterm;
  }
  struct Tilde {
    SDL_Keycode sym;
    // The number before the tilde. It is not the function key's own number and has gaps: F5 is 15,
    // but F6 is 17.
    int code;
  } tildes[] = {
      {SDLK_INSERT, 2}, {SDLK_DELETE, 3}, {SDLK_PAGEUP, 5}, {SDLK_PAGEDOWN, 6}, {SDLK_F1, 11},
      {SDLK_F5, 15},    {SDLK_F6, 17},    {SDLK_F10, 21},   {SDLK_F11, 23},     {SDLK_F12, 24},
  };
  for (const Tilde& t : tildes)
    for (int mod : {1, 2, 3, 5}) {
      // Modifier 1 means none and is left out: F5 alone is ESC [ 15 ~, with ctrl ESC [ 15 ; 5 ~.
      std::string seq =
          "\x1b[" + std::to_string(t.code) + (mod > 1 ? ";" + std::to_string(mod) : "") + "~";
      EXPECT_EQ(BiosKeyOf(t.sym, Mods(mod == 2, mod == 5, mod == 3)), TtyKey(seq)) << seq;
    }
}

// These words are written out instead of taken from the decoder, so a mistake shared by both
// frontends would still show. A result of 0 means the key gives no word here.
TEST(SdlKeys, AltAndCtrlCombinationsOfThePrintableKeys) {
  // clang-format off
  struct Case { SDL_Keycode sym; KeyModifiers mod; uint16_t word; } cases[] = {
      {SDLK_x, Mods(false, false, true), kKeyAltX},      {SDLK_z, Mods(false, false, true), kKeyAltZ},
      {SDLK_q, Mods(true, false, true), kKeyAltQ},       {SDLK_1, Mods(false, false, true), 0x7800},
      {SDLK_0, Mods(false, false, true), 0x8100},        {SDLK_MINUS, Mods(false, false, true), 0x8200},
      {SDLK_a, Mods(false, true, false), 0x1E01},        {SDLK_z, Mods(false, true, false), 0x2C1A},
      {SDLK_2, Mods(false, true, false), kKeyNul},       {SDLK_LEFTBRACKET, Mods(false, true, false), 0x1A1B},
      {SDLK_RIGHTBRACKET, Mods(false, true, false), 0x1B1D}, {SDLK_BACKSLASH, Mods(false, true, false), 0x2B1C},
      {SDLK_ESCAPE, Mods(false, false, false), kKeyEsc}, {SDLK_RETURN, Mods(false, false, false), kKeyEnter},
      {SDLK_KP_ENTER, Mods(false, false, false), kKeyEnter}, {SDLK_RETURN, Mods(false, true, false), kKeyCtrlEnter},
      {SDLK_BACKSPACE, Mods(false, false, false), kKeyBackspace}, {SDLK_BACKSPACE, Mods(false, true, false), kKeyCtrlBackspace},
      {SDLK_TAB, Mods(true, false, false), kKeyShiftTab}, {SDLK_TAB, Mods(false, false, false), kKeyTab},
      // Plain and shifted characters come as text input, not as key words.
      {SDLK_a, Mods(false, false, false), 0},            {SDLK_a, Mods(true, false, false), 0},
      {SDLK_LSHIFT, Mods(true, false, false), 0},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(BiosKeyOf(c.sym, c.mod), c.word) << std::hex << c.sym;
  // Control byte 1 pairs with 'a' and 26 with 'z', as SDL's letter keycodes are the lower-case
  // ASCII codes. A terminal sends the same byte for Ctrl-H and Backspace, Ctrl-I and Tab, or
  // Ctrl-M and Enter, so the window must give those letters the words of the editing keys, too.
  for (uint8_t ch = 1; ch <= 26; ++ch)  // Ctrl-letters as the tty gives the control bytes
    EXPECT_EQ(BiosKeyOf(SDL_Keycode('a' + ch - 1), Mods(false, true, false)),
              TtyKey(std::string(1, char(ch))));
  for (char c = 'a'; c <= 'z'; ++c)  // ALT-letters as the tty gives ESC-prefixed letters
    EXPECT_EQ(BiosKeyOf(SDL_Keycode(c), Mods(false, false, true)), TtyKey(std::string("\x1b") + c))
        << c;
}

TEST(SdlKeys, KeypadFollowsNumLockAndShift) {
  // With NumLock the word carries the digit, scan code 47h and '7' = 37h; without it the same key
  // is Home.
  EXPECT_EQ(BiosKeyOf(SDLK_KP_7, Mods(false, false, false, true)), 0x4737);
  EXPECT_EQ(BiosKeyOf(SDLK_KP_7, Mods(false, false, false, false)), kKeyHome);
  EXPECT_EQ(BiosKeyOf(SDLK_KP_7, Mods(true, false, false, true)),
            kKeyHome);  // shift undoes NumLock
  EXPECT_EQ(BiosKeyOf(SDLK_KP_4, Mods(false, true, false, false)), kKeyCtrlLeft);
  // The middle key has no cursor meaning, but it still gives a word: its scan code 4Ch with
  // character 0.
  EXPECT_EQ(BiosKeyOf(SDLK_KP_5, Mods(false, false, false, false)), 0x4C00);
  EXPECT_EQ(BiosKeyOf(SDLK_KP_0, Mods(false, false, false, true)), 0x5230);
  EXPECT_EQ(BiosKeyOf(SDLK_KP_PERIOD, Mods(false, false, false, false)), kKeyDel);
  // Minus and plus carry their character whether NumLock is off, as here, or on, as in the next
  // check.
  EXPECT_EQ(BiosKeyOf(SDLK_KP_MINUS, Mods(false, false, false, false)), 0x4A2D);
  EXPECT_EQ(BiosKeyOf(SDLK_KP_PLUS, Mods(false, false, false, true)), 0x4E2B);
  EXPECT_EQ(KeypadDigit(SDLK_KP_0), 0);
  EXPECT_EQ(KeypadDigit(SDLK_KP_9), 9);
  EXPECT_EQ(KeypadDigit(SDLK_KP_PERIOD), -1);
  // The 9 of the main row is no keypad digit, so it gives -1 like the keypad's period.
  EXPECT_EQ(KeypadDigit(SDLK_9), -1);
}

TEST(SdlKeys, AltGrIsNoAlt) {
  EXPECT_TRUE(ModifiersOf(KMOD_LALT).alt);
  EXPECT_FALSE(ModifiersOf(KMOD_MODE).alt);
  // The mode bit overrides the right ALT bit that comes with it. Otherwise a character typed with
  // AltGr would also count as an ALT combination.
  EXPECT_FALSE(ModifiersOf(KMOD_RALT | KMOD_MODE).alt);
  EXPECT_TRUE(ModifiersOf(KMOD_LCTRL | KMOD_NUM).ctrl);
  EXPECT_TRUE(ModifiersOf(KMOD_NUM).numLock);
}

// Both windows type an input method's text whole; what CP437 cannot show is left out.
TEST(SdlKeys, TextInputTypesEveryCharacterCp437Has) {
  // "aä€☺\t→": a, ä, a euro sign CP437 lacks, CP437's glyph of 01h, a tab, CP437's 1Ah.
  EXPECT_EQ(TextInputKeys("a\xC3\xA4\xE2\x82\xAC\xE2\x98\xBA\t\xE2\x86\x92"),
            (std::vector<uint16_t>{0x1E61, 0x0084}));
  // The first four bytes are one character CP437 lacks. It must go as a whole, leaving only Q:
  // scan code 10h, character 51h.
  EXPECT_EQ(TextInputKeys("\xF0\x9F\x98\x80Q"), std::vector<uint16_t>{0x1051});
  EXPECT_TRUE(TextInputKeys("").empty());
}

}  // namespace
