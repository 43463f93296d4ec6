/*
 * Sounds a tone by queueing a whole square wave of 16-bit samples on an SDL audio device, or
 * flashes the window when no device could be had. The device is tried for once; Close clears that
 * mark, so a later Play tries again.
 */
#include "platform/sdl/speaker_tone.h"

#ifdef ZANTO_HAVE_SDL

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {
constexpr int kSampleRate = 22050;
}  // namespace

void SpeakerTone::Play(SDL_Window* window, int hz, int ms) {
  if (!tried) {
    tried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{};
      want.freq = kSampleRate;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 512;
      device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
      if (device) SDL_PauseAudioDevice(device, 0);
    }
  }
  if (!device) {
    SDL_FlashWindow(window, SDL_FLASH_BRIEFLY);
    return;
  }
  if (SDL_GetQueuedAudioSize(device) > 0) return;
  hz = std::clamp(hz, 20, 10000);
  std::vector<int16_t> wave(size_t(kSampleRate) * std::clamp(ms, 1, 2000) / 1000);
  // The quotient counts half periods: at 896 Hz, i * 1792 / 22050 is 0 up to sample 12 and 1 from
  // sample 13, where the level flips.
  for (size_t i = 0; i < wave.size(); ++i)
    wave[i] = (i * 2 * size_t(hz) / kSampleRate) % 2 ? 6000 : -6000;
  SDL_QueueAudio(device, wave.data(), uint32_t(wave.size() * sizeof(int16_t)));
}

void SpeakerTone::Close() {
  if (device) SDL_CloseAudioDevice(device);
  if (tried) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device = 0;
  tried = false;
}

#endif
