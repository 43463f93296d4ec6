// BIOS key words (scan code in the high byte, character in the low byte) of the keys the
// program names. The frontends produce them; every loop of the program compares with them.
#pragma once
#include <cstdint>

// The US keyboard's scan code of the key that gives the ASCII character (unshifted or
// shifted), 0 for none.
constexpr uint8_t ScanCodeOfPrintable(uint8_t c) {
  if (c >= 'a' && c <= 'z') c = uint8_t(c - 32);
  // clang-format off
  switch (c) {
    case '1': case '!': return 0x02;
    case '2': case '@': return 0x03;
    case '3': case '#': return 0x04;
    case '4': case '$': return 0x05;
    case '5': case '%': return 0x06;
    case '6': case '^': return 0x07;
    case '7': case '&': return 0x08;
    case '8': case '*': return 0x09;
    case '9': case '(': return 0x0A;
    case '0': case ')': return 0x0B;
    case '-': case '_': return 0x0C;
    case '=': case '+': return 0x0D;
    case 'Q': return 0x10; case 'W': return 0x11; case 'E': return 0x12; case 'R': return 0x13;
    case 'T': return 0x14; case 'Y': return 0x15; case 'U': return 0x16; case 'I': return 0x17;
    case 'O': return 0x18; case 'P': return 0x19;
    case '[': case '{': return 0x1A;
    case ']': case '}': return 0x1B;
    case 'A': return 0x1E; case 'S': return 0x1F; case 'D': return 0x20; case 'F': return 0x21;
    case 'G': return 0x22; case 'H': return 0x23; case 'J': return 0x24; case 'K': return 0x25;
    case 'L': return 0x26;
    case ';': case ':': return 0x27;
    case '\'': case '"': return 0x28;
    case '`': case '~': return 0x29;
    case '\\': case '|': return 0x2B;
    case 'Z': return 0x2C; case 'X': return 0x2D; case 'C': return 0x2E; case 'V': return 0x2F;
    case 'B': return 0x30; case 'N': return 0x31; case 'M': return 0x32;
    case ',': case '<': return 0x33;
    case '.': case '>': return 0x34;
    case '/': case '?': return 0x35;
    case ' ': return 0x39;
    default: return 0;
  }
  // clang-format on
}

// The ALT form of a letter 'A'..'Z' (scan code of the letter, character 0): the words of
// the ALT commands, which every key table names this way.
constexpr uint16_t AltLetterKey(char letter) {
  return uint16_t(ScanCodeOfPrintable(uint8_t(letter)) << 8);
}

// The letter 'A'..'Z' whose ALT form key is; 0 for any other key.
constexpr char AltLetterOf(uint16_t key) {
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (AltLetterKey(letter) == key) return letter;
  return 0;
}

constexpr uint16_t kKeyEsc = 0x011B;
constexpr uint16_t kKeyNul = 0x0300;  // Ctrl-2 / Ctrl-@: character 0
constexpr uint16_t kKeyBackspace = 0x0E08;
constexpr uint16_t kKeyTab = 0x0F09;
constexpr uint16_t kKeyShiftTab = 0x0F00;
constexpr uint16_t kKeyEnter = 0x1C0D;
constexpr uint16_t kKeyCtrlEnter = 0x1C0A;
constexpr uint16_t kKeyCtrlBackspace = 0x0E7F;
constexpr uint16_t kKeyF1 = 0x3B00;  // F1..F10 are 3B00h..4400h
constexpr uint16_t kKeyF10 = 0x4400;
constexpr uint16_t kKeyHome = 0x4700;
constexpr uint16_t kKeyUp = 0x4800;
constexpr uint16_t kKeyPgUp = 0x4900;
constexpr uint16_t kKeyLeft = 0x4B00;
constexpr uint16_t kKeyRight = 0x4D00;
constexpr uint16_t kKeyEnd = 0x4F00;
constexpr uint16_t kKeyDown = 0x5000;
constexpr uint16_t kKeyPgDn = 0x5100;
constexpr uint16_t kKeyIns = 0x5200;
constexpr uint16_t kKeyDel = 0x5300;
constexpr uint16_t kKeyCtrlLeft = 0x7300;
constexpr uint16_t kKeyCtrlRight = 0x7400;
constexpr uint16_t kKeyCtrlEnd = 0x7500;
constexpr uint16_t kKeyCtrlPgDn = 0x7600;
constexpr uint16_t kKeyCtrlHome = 0x7700;
constexpr uint16_t kKeyCtrlPgUp = 0x8400;
constexpr uint16_t kKeyCtrlUp = 0x8D00;
constexpr uint16_t kKeyCtrlDown = 0x9100;
constexpr uint16_t kKeyCtrlIns = 0x9200;
constexpr uint16_t kKeyCtrlDel = 0x9300;
constexpr uint16_t kKeyAltQ = AltLetterKey('Q');
constexpr uint16_t kKeyAltX = AltLetterKey('X');
constexpr uint16_t kKeyAltZ = AltLetterKey('Z');
static_assert(kKeyAltQ == 0x1000 && kKeyAltX == 0x2D00 && kKeyAltZ == 0x2C00);

// F1..F10 as key words (n = 1..10).
constexpr uint16_t KeyF(int n) { return uint16_t((0x3A + n) << 8); }

// The keys whose words are their own, not a character's: the cursor and editing keys, the
// function keys, and the keys of a character (ESC, Enter, Backspace, Tab, the keypad's)
// whose words with Ctrl or ALT are not that character's. Every frontend names them by its
// own means (escape sequences, window key codes) and takes their words from one table.
enum class NamedKey {
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PgUp,
  PgDn,
  Ins,
  Del,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Esc,
  Enter,
  Backspace,
  Tab,
  PadCentre,  // the keypad's 5 without NumLock
  PadSlash,
  PadStar,
  PadMinus,
  PadPlus,
};
// F1..F12 (n = 1..12).
constexpr NamedKey FunctionKey(int n) { return NamedKey(int(NamedKey::F1) + n - 1); }
// The word of a named key with the modifiers held. With Ctrl and ALT both, the cursor,
// editing and function keys give their Ctrl word, the keys of a character their ALT word.
uint16_t NamedKeyWord(NamedKey key, bool shift, bool ctrl, bool alt);
// ALT with a printable key, named by its character ' '..'~'.
uint16_t AltCharacterKey(uint8_t ch);
// The scan code the BIOS gives with an unshifted/shifted/Ctrl printable character.
uint8_t ScanCodeOf(uint8_t ch);
// The word of a typed character: its scan code and the character.
uint16_t CharacterKey(uint8_t ch);
