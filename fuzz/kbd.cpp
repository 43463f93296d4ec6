// KBD.ZNT from disk: an image that the loader accepts must be safe to follow everywhere,
// by the engine's translation of every key word and by the help page's drawing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/key_help.h"
#include "core/saved_state.h"
#include "engine/engine.h"
#include "engine/work_area.h"
#include "platform/headless.h"
#include "shell/config_files.h"

namespace {
uint16_t hostWords[4];
uint8_t hold, leftSet[4];
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 65536) return 0;
  // An exact-size copy, so that the sanitizer sees any read past the image.
  std::vector<uint8_t> image(data, data + size);
  if (!KeyboardImageValid(image.data(), image.size())) return 0;
  static HeadlessFrontend keys;
  keys.idleWaits = false;
  frontend = &keys;
  ResetEngine();
  InitEngine();
  SetHostVariables(hostWords[0], hostWords[1], hostWords[2], hostWords[3]);
  SetHoldFlag(leftSet, hold);
  SetKeyTable(image.data(), image.size());
  // Every key word of the table, in both cursor-key modes.
  size_t codes = 16 * size_t(image[2] | image[3] << 8),
         offsets = 16 * size_t(image[4] | image[5] << 8);
  for (int mode = 0; mode < 2; ++mode) {
    work.cursor_keys_mode = uint8_t(mode);
    for (size_t at = codes; at + 1 < offsets && at + 1 < image.size(); at += 2) {
      uint16_t key = uint16_t(image[at] | image[at + 1] << 8);
      keys.keys.push_back((key >> 8) == 0xFF ? uint16_t(0x1E00 | (key & 0xFF)) : key);
      for (int n = 0; n < 70000; ++n) {
        uint16_t code;
        NextInput(code);
        if (code == 0) break;
      }
      keys.keys.clear();
    }
  }
  keyboardImage = MemoryBlock{image.data(), uint32_t(image.size())};
  savedState.engineState.bytes[17] = 0xFF;
  DrawKeyHelpPage();
  keyboardImage = MemoryBlock{};
  frontend = nullptr;
  return 0;
}
