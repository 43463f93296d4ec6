// BIOS key words (scan code in the high byte, character in the low byte) of the keys the
// program names. The frontends produce them; every loop of the program compares with them.
#pragma once
#include <cstdint>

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
constexpr uint16_t kKeyAltQ = 0x1000;
constexpr uint16_t kKeyAltX = 0x2D00;
constexpr uint16_t kKeyAltZ = 0x2C00;

// F1..F10 as key words (n = 1..10).
constexpr uint16_t KeyF(int n) { return uint16_t((0x3A + n) << 8); }

// The keys whose words are their own, not a character's: the cursor and editing keys, the
// function keys, and the keys of a character (ESC, Enter, Backspace, Tab, the keypad's)
// whose words with Ctrl or ALT are not that character's. Every frontend names them by its
// own means (escape sequences, window key codes) and takes their words from one table.
enum class NamedKey {
  Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Esc, Enter, Backspace, Tab,
  PadCentre,  // the keypad's 5 without NumLock
  PadSlash, PadStar, PadMinus, PadPlus,
};
// F1..F12 (n = 1..12).
constexpr NamedKey FunctionKey(int n) { return NamedKey(int(NamedKey::F1) + n - 1); }
// The word of a named key with the modifiers held. With Ctrl and ALT both, the cursor,
// editing and function keys give their Ctrl word, the keys of a character their ALT word.
uint16_t NamedKeyWord(NamedKey key, bool shift, bool ctrl, bool alt);
// ALT with a printable key, named by its character ' '..'~'.
uint16_t AltCharacterKey(uint8_t ch);
// The ALT form of a letter 'A'..'Z' (scan code of the letter, character 0).
uint16_t AltLetterKey(char letter);
// The scan code the BIOS gives with an unshifted/shifted/Ctrl printable character.
uint8_t ScanCodeOf(uint8_t ch);
