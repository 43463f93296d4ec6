// A block of memory taken once and kept for the whole run (a configuration file loaded
// whole); it starts on a 16-byte boundary so that paragraph offsets from its start address
// its parts.
#pragma once
#include <cstdint>

struct MemoryBlock {
  uint8_t* data = nullptr;
  uint32_t size = 0;  // bytes the file filled
};
