// The window's keys as BIOS key words: SDL's key events with the modifiers held, the way
// the PC's keyboard BIOS gives them (ALT-X 2D00h, Ctrl-Left 7300h, Shift-F1 5400h ...).
#pragma once
#include <cstdint>
#include <vector>

#ifdef ZANTO_HAVE_SDL
#include <SDL.h>

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;  // the ALT key itself; AltGr is a shift for characters, not ALT
  bool numLock = false;
};

KeyModifiers ModifiersOf(uint16_t sdlMod);
// The key word of a key pressed with the modifiers; 0 when the key has none of its own
// (its character comes as text input, or it is a modifier alone).
uint16_t BiosKeyOf(SDL_Keycode sym, KeyModifiers mod);
// The digit 0..9 of a keypad key, -1 for the other keys (ALT with keypad digits types the
// character of that code, as on the PC).
int KeypadDigit(SDL_Keycode sym);
// The keys typed by a text input event: its characters in CP437, an input method's several
// at once; control glyphs and characters CP437 lacks are not typed.
std::vector<uint16_t> TextInputKeys(const char* utf8);
#endif
