#include "platform/keys.h"

#include <iterator>

namespace {
// The US keyboard's scan codes, by the ASCII character the key gives (unshifted or shifted).
constexpr uint8_t ScanOfPrintable(uint8_t c) {
  if (c >= 'a' && c <= 'z') c = uint8_t(c - 32);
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
}
// BIOS words of the editing and cursor keys, in EditKey's order: plain, with Ctrl, with ALT.
constexpr uint16_t kEditKeys[][3] = {
    {0x4800, 0x8D00, 0x9800}, {0x5000, 0x9100, 0xA000}, {0x4B00, 0x7300, 0x9B00},
    {0x4D00, 0x7400, 0x9D00}, {0x4700, 0x7700, 0x9700}, {0x4F00, 0x7500, 0x9F00},
    {0x4900, 0x8400, 0x9900}, {0x5100, 0x7600, 0xA100}, {0x5200, 0x9200, 0xA200},
    {0x5300, 0x9300, 0xA300},
};
static_assert(std::size(kEditKeys) == size_t(EditKey::Del) + 1);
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
  if (ch >= 1 && ch <= 26) return ScanOfPrintable(uint8_t('A' + ch - 1));  // Ctrl-letters
  if (ch >= 0x80) return 0;  // typed as ALT + keypad digits on the PC
  return ScanOfPrintable(ch);
}

uint16_t AltLetterKey(char letter) {
  return uint16_t(ScanOfPrintable(uint8_t(letter)) << 8);
}

uint16_t EditKeyWord(EditKey key, bool ctrl, bool alt) {
  return kEditKeys[size_t(key)][ctrl ? 1 : alt ? 2 : 0];
}

uint16_t FunctionKeyWord(int n, bool shift, bool ctrl, bool alt) {
  // F11 and F12 came later than the rest and have scan codes of their own, past the others.
  if (n > 10) return uint16_t((0x85 + (n - 11) + (ctrl ? 4 : alt ? 6 : shift ? 2 : 0)) << 8);
  return uint16_t((ctrl ? 0x5D + n : alt ? 0x67 + n : shift ? 0x53 + n : 0x3A + n) << 8);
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
