// Host bytes of any kind through the vector decoder, as terminal mode gives them once the
// host has switched to graphics mode: addresses in every order, alpha text, GIN requests
// (answered from the end of the input) and position reports, on the raster.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/work_area.h"
#include "platform/graphics/graphics.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "terminal/graphics/vector.h"

namespace {
HeadlessFrontend keyboard;
const uint16_t kStepKeys[] = {kKeyUp,  kKeyDown, kKeyLeft, kKeyRight, kKeyHome, kKeyPgUp,
                              kKeyEnd, kKeyPgDn, kKeyIns,  kKeyDel,   kKeyF1,   kKeyAltX};
constexpr size_t kStepKeyCount = sizeof kStepKeys / sizeof kStepKeys[0];
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = [] {
    setenv("ZANTO_GRAPHICS", "memory", 1);
    InitEngine();
    frontend = &keyboard;
    return true;
  }();
  (void)started;
  ResetVectorGraphics();
  keyboard.keys.clear();
  // The last bytes are the keys of the GIN crosshair; when they run out, a letter ends it.
  size_t keyBytes = size > 8 ? 8 : size / 2;
  for (size_t i = size - keyBytes; i < size; ++i)
    keyboard.keys.push_back(data[i] < kStepKeyCount ? kStepKeys[data[i]]
                                                    : uint16_t(ScanCodeOf(data[i]) << 8 | data[i]));
  keyboard.onScriptDry = [] { keyboard.keys.push_back(0x1E61); };

  TurnGraphicsOn();
  for (size_t i = 0; i < size - keyBytes; ++i) {
    uint8_t b = data[i], failed = 0;
    VectorDecode(b, failed);
  }
  keyboard.onScriptDry = nullptr;
  keyboard.keys.clear();
  for (uint16_t code = 1; code != 0;) NextInput(code);  // the replies go nowhere
  LeaveGraphics();
  return 0;
}
