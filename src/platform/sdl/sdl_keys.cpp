#include "platform/sdl/sdl_keys.h"

#ifdef ZANTO_HAVE_SDL

#include "platform/keys.h"

namespace {

// The editing and cursor keys of the window.
struct NavKey {
  SDL_Keycode sym;
  EditKey key;
};
constexpr NavKey kNav[] = {
    {SDLK_UP, EditKey::Up},         {SDLK_DOWN, EditKey::Down},       {SDLK_LEFT, EditKey::Left},
    {SDLK_RIGHT, EditKey::Right},   {SDLK_HOME, EditKey::Home},       {SDLK_END, EditKey::End},
    {SDLK_PAGEUP, EditKey::PgUp},   {SDLK_PAGEDOWN, EditKey::PgDn},   {SDLK_INSERT, EditKey::Ins},
    {SDLK_DELETE, EditKey::Del},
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

uint16_t Nav(const NavKey& k, KeyModifiers m) { return EditKeyWord(k.key, m.ctrl, m.alt); }

uint16_t Character(uint8_t c) { return uint16_t(ScanCodeOf(c) << 8 | c); }

// A printable key (by its unshifted character) with ALT or Ctrl held.
uint16_t Combination(char c, KeyModifiers m) {
  if (m.alt) return AltCharacterKey(uint8_t(c));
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
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return FunctionKeyWord(int(sym - SDLK_F1) + 1, m.shift, m.ctrl, m.alt);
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
