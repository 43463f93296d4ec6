#include "platform/keys.h"

#include <iterator>

namespace {
// The named keys' words, in NamedKey's order.
struct NamedKeyWords {
  uint16_t plain, shift, ctrl, alt;
  bool altFirst;  // held with Ctrl and ALT: the ALT word
};
constexpr NamedKeyWords kNamedKeys[] = {
    {kKeyUp, kKeyUp, kKeyCtrlUp, 0x9800, false},
    {kKeyDown, kKeyDown, kKeyCtrlDown, 0xA000, false},
    {kKeyLeft, kKeyLeft, kKeyCtrlLeft, 0x9B00, false},
    {kKeyRight, kKeyRight, kKeyCtrlRight, 0x9D00, false},
    {kKeyHome, kKeyHome, kKeyCtrlHome, 0x9700, false},
    {kKeyEnd, kKeyEnd, kKeyCtrlEnd, 0x9F00, false},
    {kKeyPgUp, kKeyPgUp, kKeyCtrlPgUp, 0x9900, false},
    {kKeyPgDn, kKeyPgDn, kKeyCtrlPgDn, 0xA100, false},
    {kKeyIns, kKeyIns, kKeyCtrlIns, 0xA200, false},
    {kKeyDel, kKeyDel, kKeyCtrlDel, 0xA300, false},
    {0x3B00, 0x5400, 0x5E00, 0x6800, false},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900, false},  // F2
    {0x3D00, 0x5600, 0x6000, 0x6A00, false},  // F3
    {0x3E00, 0x5700, 0x6100, 0x6B00, false},  // F4
    {0x3F00, 0x5800, 0x6200, 0x6C00, false},  // F5
    {0x4000, 0x5900, 0x6300, 0x6D00, false},  // F6
    {0x4100, 0x5A00, 0x6400, 0x6E00, false},  // F7
    {0x4200, 0x5B00, 0x6500, 0x6F00, false},  // F8
    {0x4300, 0x5C00, 0x6600, 0x7000, false},  // F9
    {0x4400, 0x5D00, 0x6700, 0x7100, false},  // F10
    // F11 and F12 came later than the rest and have scan codes of their own, past the others.
    {0x8500, 0x8700, 0x8900, 0x8B00, false},  // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00, false},  // F12
    {kKeyEsc, kKeyEsc, kKeyEsc, 0x0100, true},
    {kKeyEnter, kKeyEnter, kKeyCtrlEnter, 0x1C00, true},
    {kKeyBackspace, kKeyBackspace, kKeyCtrlBackspace, 0x0E00, true},
    {kKeyTab, kKeyShiftTab, 0x9400, 0xA500, true},
    {0x4C00, 0x4C00, 0x8F00, 0x4C00, false},  // the keypad's 5
    {0x352F, 0x352F, 0x9500, 0xA400, true},   // the keypad's /
    {0x372A, 0x372A, 0x9600, 0x3700, true},   // *
    {0x4A2D, 0x4A2D, 0x8E00, 0x4A00, true},   // -
    {0x4E2B, 0x4E2B, 0x9000, 0x4E00, true},   // +
};
static_assert(std::size(kNamedKeys) == size_t(NamedKey::PadPlus) + 1);
static_assert(kNamedKeys[size_t(NamedKey::F1)].plain == kKeyF1);
static_assert(kNamedKeys[size_t(NamedKey::F10)].plain == kKeyF10);
}  // namespace

uint8_t ScanCodeOf(uint8_t ch) {
  switch (ch) {
    case 0x08: return 0x0E;  // Backspace
    case 0x09: return 0x0F;  // Tab
    case 0x0A: return 0x1C;  // Ctrl-Enter
    case 0x0D: return 0x1C;  // Enter
    case 0x1B: return 0x01;  // ESC
    case 0x1C: return 0x2B;  // Ctrl-backslash
    case 0x1D: return 0x1B;  // Ctrl-]
    case 0x1E: return 0x07;  // Ctrl-^
    case 0x1F: return 0x0C;  // Ctrl-_
    case 0x7F: return 0x0E;  // Ctrl-Backspace
    default: break;
  }
  if (ch >= 1 && ch <= 26) return ScanCodeOfPrintable(uint8_t('A' + ch - 1));  // Ctrl-letters
  if (ch >= 0x80) return 0;  // typed as ALT + keypad digits on the PC
  return ScanCodeOfPrintable(ch);
}

uint16_t CharacterKey(uint8_t ch) { return uint16_t(ScanCodeOf(ch) << 8 | ch); }

uint16_t NamedKeyWord(NamedKey key, bool shift, bool ctrl, bool alt) {
  const NamedKeyWords& k = kNamedKeys[size_t(key)];
  if (alt && (k.altFirst || !ctrl)) return k.alt;
  return ctrl ? k.ctrl : shift ? k.shift : k.plain;
}

uint16_t AltCharacterKey(uint8_t ch) {
  // The top row's ALT words are 78h..83h, apart from the scan codes of its keys.
  if (ch >= '1' && ch <= '9') return uint16_t((0x78 + ch - '1') << 8);
  switch (ch) {
    case '0': return 0x8100;
    case '-': return 0x8200;
    case '=': return 0x8300;
    default: return uint16_t(ScanCodeOf(ch) << 8);
  }
}
