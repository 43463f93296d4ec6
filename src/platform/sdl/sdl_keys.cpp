#include "platform/sdl/sdl_keys.h"

#ifdef ZANTO_HAVE_SDL

#include "platform/cp437.h"
#include "platform/keys.h"

namespace {

// The window's keys that are named keys, but for the function keys and the keypad's digits.
struct WindowKey {
  SDL_Keycode sym;
  NamedKey key;
};
// clang-format off
constexpr WindowKey kWindowKeys[] = {
    {SDLK_UP, NamedKey::Up},           {SDLK_DOWN, NamedKey::Down},
    {SDLK_LEFT, NamedKey::Left},       {SDLK_RIGHT, NamedKey::Right},
    {SDLK_HOME, NamedKey::Home},       {SDLK_END, NamedKey::End},
    {SDLK_PAGEUP, NamedKey::PgUp},     {SDLK_PAGEDOWN, NamedKey::PgDn},
    {SDLK_INSERT, NamedKey::Ins},      {SDLK_DELETE, NamedKey::Del},
    {SDLK_ESCAPE, NamedKey::Esc},      {SDLK_RETURN, NamedKey::Enter},
    {SDLK_KP_ENTER, NamedKey::Enter},  {SDLK_BACKSPACE, NamedKey::Backspace},
    {SDLK_TAB, NamedKey::Tab},         {SDLK_KP_DIVIDE, NamedKey::PadSlash},
    {SDLK_KP_MULTIPLY, NamedKey::PadStar}, {SDLK_KP_MINUS, NamedKey::PadMinus},
    {SDLK_KP_PLUS, NamedKey::PadPlus},
};
// clang-format on

// The keypad's digits and point: the scan code, the key it is without NumLock and the
// character with it.
struct PadKey {
  SDL_Keycode sym;
  uint8_t scan;
  NamedKey nav;
  char ch;
};
constexpr PadKey kPad[] = {
    {SDLK_KP_7, 0x47, NamedKey::Home, '7'},      {SDLK_KP_8, 0x48, NamedKey::Up, '8'},
    {SDLK_KP_9, 0x49, NamedKey::PgUp, '9'},      {SDLK_KP_4, 0x4B, NamedKey::Left, '4'},
    {SDLK_KP_5, 0x4C, NamedKey::PadCentre, '5'}, {SDLK_KP_6, 0x4D, NamedKey::Right, '6'},
    {SDLK_KP_1, 0x4F, NamedKey::End, '1'},       {SDLK_KP_2, 0x50, NamedKey::Down, '2'},
    {SDLK_KP_3, 0x51, NamedKey::PgDn, '3'},      {SDLK_KP_0, 0x52, NamedKey::Ins, '0'},
    {SDLK_KP_PERIOD, 0x53, NamedKey::Del, '.'},
};

uint16_t Word(NamedKey key, KeyModifiers m) { return NamedKeyWord(key, m.shift, m.ctrl, m.alt); }

// A printable key (by its unshifted character) with ALT or Ctrl held.
uint16_t Combination(char c, KeyModifiers m) {
  if (m.alt) return AltCharacterKey(uint8_t(c));
  if (c >= 'a' && c <= 'z') return CharacterKey(uint8_t(c - 'a' + 1));
  switch (c) {
    case '2': return kKeyNul;
    case '6': return CharacterKey(0x1E);
    case '-': return CharacterKey(0x1F);
    case '[': return 0x1A1B;  // ESC's character on the bracket's key
    case ']': return CharacterKey(0x1D);
    case '\\': return CharacterKey(0x1C);
    case ' ': return CharacterKey(' ');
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
  for (const WindowKey& k : kWindowKeys)
    if (k.sym == sym) return Word(k.key, m);
  for (const PadKey& p : kPad) {
    if (p.sym != sym) continue;
    // Shift turns NumLock round for the keypad, as on the PC.
    if (m.numLock != m.shift && !m.ctrl && !m.alt) return uint16_t(p.scan << 8 | uint8_t(p.ch));
    return Word(p.nav, m);
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return Word(FunctionKey(int(sym - SDLK_F1) + 1), m);
  // The printable keys give their characters as text input, unless ALT or Ctrl is held.
  if ((m.alt || m.ctrl) && sym >= 0x20 && sym < 0x7F) return Combination(char(sym), m);
  return 0;
}

std::vector<uint16_t> TextInputKeys(const char* utf8) {
  std::vector<uint16_t> keys;
  for (unsigned char c : Utf8ToCp437(utf8))
    if (c >= 0x20) keys.push_back(CharacterKey(c));
  return keys;
}

#endif
