// A state file from disk is outside input: whatever its bytes, it is taken whole or
// refused, and what is taken keeps every length, count and index inside its field.
#include <cstddef>
#include <cstdint>

#include "core/saved_state.h"
#include "shell/startup.h"
#include "shell/state_file.h"
#include "terminal/scrollback.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReserveScrollback();
  InitShellUnit();
  if (TakeStateFile(data, size)) {
    if (savedState.nameListCount > kNameListSize || savedState.nameListIndex > kNameListSize)
      __builtin_trap();
    for (const auto& name : savedState.nameList)
      if (name.len > kNameListNameLen) __builtin_trap();
    // What was taken can be written again.
    std::vector<uint8_t> again = EncodeStateFile(savedState.screenCount);
    SavedState record;
    int count = 0;
    if (!CheckStateFile(again.data(), again.size(), record, count)) __builtin_trap();
  }
  return 0;
}
