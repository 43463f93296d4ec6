#include "platform/sdl/sdl_keys.h"

#ifdef ZANTO_HAVE_SDL

#include "platform/keys.h"

namespace {

// The editing and cursor keys: plain, with Ctrl, with ALT (the same words as the terminal's
// escape sequences give in the tty frontend).
struct NavKey {
  SDL_Keycode sym;
  uint16_t plain, ctrl, alt;
};
constexpr NavKey kNav[] = {
    {SDLK_UP, 0x4800, 0x8D00, 0x9800},     {SDLK_DOWN, 0x5000, 0x9100, 0xA000},
    {SDLK_LEFT, 0x4B00, 0x7300, 0x9B00},   {SDLK_RIGHT, 0x4D00, 0x7400, 0x9D00},
    {SDLK_HOME, 0x4700, 0x7700, 0x9700},   {SDLK_END, 0x4F00, 0x7500, 0x9F00},
    {SDLK_PAGEUP, 0x4900, 0x8400, 0x9900}, {SDLK_PAGEDOWN, 0x5100, 0x7600, 0xA100},
    {SDLK_INSERT, 0x5200, 0x9200, 0xA200}, {SDLK_DELETE, 0x5300, 0x9300, 0xA300},
};

// The keypad: its scan code, the key it is without NumLock (0: none) and its character.
struct PadKey {
  SDL_Keycode sym;
  uint8_t scan;
  SDL_Keycode nav;
  char ch;
};
constexpr PadKey kPad[] = {
    {SDLK_KP_7, 0x47, SDLK_HOME, '7'},     {SDLK_KP_8, 0x48, SDLK_UP, '8'},
    {SDLK_KP_9, 0x49, SDLK_PAGEUP, '9'},   {SDLK_KP_4, 0x4B, SDLK_LEFT, '4'},
    {SDLK_KP_5, 0x4C, 0, '5'},             {SDLK_KP_6, 0x4D, SDLK_RIGHT, '6'},
    {SDLK_KP_1, 0x4F, SDLK_END, '1'},      {SDLK_KP_2, 0x50, SDLK_DOWN, '2'},
    {SDLK_KP_3, 0x51, SDLK_PAGEDOWN, '3'}, {SDLK_KP_0, 0x52, SDLK_INSERT, '0'},
    {SDLK_KP_PERIOD, 0x53, SDLK_DELETE, '.'},
};

uint16_t FunctionKey(int n, KeyModifiers m) {
  if (n <= 10) {
    int scan = m.ctrl ? 0x5D + n : m.alt ? 0x67 + n : m.shift ? 0x53 + n : 0x3A + n;
    return uint16_t(scan << 8);
  }
  int scan = 0x85 + (n - 11) + (m.ctrl ? 4 : m.alt ? 6 : m.shift ? 2 : 0);
  return uint16_t(scan << 8);
}

uint16_t Nav(const NavKey& k, KeyModifiers m) { return m.ctrl ? k.ctrl : m.alt ? k.alt : k.plain; }

uint16_t Character(uint8_t c) { return uint16_t(ScanCodeOf(c) << 8 | c); }

// A printable key (by its unshifted character) with ALT or Ctrl held.
uint16_t Combination(char c, KeyModifiers m) {
  if (m.alt) {
    if (c >= 'a' && c <= 'z') return AltLetterKey(char(c - 32));
    if (c >= '1' && c <= '9') return uint16_t((0x78 + c - '1') << 8);
    if (c == '0') return 0x8100;
    if (c == '-') return 0x8200;
    if (c == '=') return 0x8300;
    return uint16_t(ScanCodeOf(uint8_t(c)) << 8);
  }
  if (c >= 'a' && c <= 'z') return Character(uint8_t(c - 'a' + 1));
  switch (c) {
    case '2': return kKeyNul;
    case '6': return Character(0x1E);
    case '-': return Character(0x1F);
    case '[': return 0x1A1B;  // ESC's character on the bracket's key
    case ']': return Character(0x1D);
    case '\\': return Character(0x1C);
    case ' ': return Character(' ');
    default: return 0;
  }
}

}  // namespace

KeyModifiers ModifiersOf(uint16_t sdlMod) {
  KeyModifiers m;
  m.shift = (sdlMod & KMOD_SHIFT) != 0;
  m.ctrl = (sdlMod & KMOD_CTRL) != 0;
  m.alt = (sdlMod & KMOD_ALT) != 0 && (sdlMod & KMOD_MODE) == 0;
  m.numLock = (sdlMod & KMOD_NUM) != 0;
  return m;
}

int KeypadDigit(SDL_Keycode sym) {
  for (const PadKey& p : kPad)
    if (p.sym == sym && p.ch != '.') return p.ch - '0';
  return -1;
}

uint16_t BiosKeyOf(SDL_Keycode sym, KeyModifiers m) {
  for (const NavKey& k : kNav)
    if (k.sym == sym) return Nav(k, m);
  for (const PadKey& p : kPad) {
    if (p.sym != sym) continue;
    // Shift turns NumLock round for the keypad, as on the PC.
    if (m.numLock != m.shift && !m.ctrl && !m.alt) return uint16_t(p.scan << 8 | uint8_t(p.ch));
    if (p.nav == 0) return m.ctrl ? 0x8F00 : 0x4C00;
    for (const NavKey& k : kNav)
      if (k.sym == p.nav) return Nav(k, m);
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return FunctionKey(int(sym - SDLK_F1) + 1, m);
  switch (sym) {
    case SDLK_ESCAPE: return m.alt ? 0x0100 : kKeyEsc;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return m.alt ? 0x1C00 : m.ctrl ? kKeyCtrlEnter : kKeyEnter;
    case SDLK_BACKSPACE: return m.alt ? 0x0E00 : m.ctrl ? kKeyCtrlBackspace : kKeyBackspace;
    case SDLK_TAB: return m.alt ? 0xA500 : m.ctrl ? 0x9400 : m.shift ? kKeyShiftTab : kKeyTab;
    case SDLK_KP_DIVIDE: return m.alt ? 0xA400 : m.ctrl ? 0x9500 : 0x352F;
    case SDLK_KP_MULTIPLY: return m.alt ? 0x3700 : m.ctrl ? 0x9600 : 0x372A;
    case SDLK_KP_MINUS: return m.alt ? 0x4A00 : m.ctrl ? 0x8E00 : 0x4A2D;
    case SDLK_KP_PLUS: return m.alt ? 0x4E00 : m.ctrl ? 0x9000 : 0x4E2B;
    default: break;
  }
  // The printable keys give their characters as text input, unless ALT or Ctrl is held.
  if ((m.alt || m.ctrl) && sym >= 0x20 && sym < 0x7F) return Combination(char(sym), m);
  return 0;
}

#endif
