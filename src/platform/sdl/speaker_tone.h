// The PC speaker in the window: the bell of BEL and the tones of graphics mode as a square
// wave on the sound device, which is opened at the first tone. Without sound the window
// asks for attention instead. Used on the window's thread only.
#pragma once

// The tone the BIOS gives for BEL.
constexpr int kBellHz = 896, kBellMs = 150;

#ifdef ZANTO_HAVE_SDL
#include <SDL.h>

struct SpeakerTone {
  // A tone already sounding is not lengthened by tones that pile up behind it.
  void Play(SDL_Window* window, int hz, int ms);
  void Close();

 private:
  SDL_AudioDeviceID device = 0;
  bool tried = false;  // the sound device was asked for: not asked again
};
#endif
