#include "shell/config_files.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/key_help.h"
#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "localfiles/dosfs/dosfs.h"
#include "shell/options.h"
#include "shell/program_exit.h"

namespace {
// Blocks are never given back; holding them here keeps them reachable for the whole run.
std::vector<std::unique_ptr<uint8_t, decltype(&std::free)>> blocks;

// Loads a file into a block, or returns the message that says why it could not be.
bool TryLoad(MemoryBlock& block, const ShortStr& name, ShortStr& message) {
  message = "Tiedostoa ";
  message.Append(name.view());
  message.Append(" ei ole!");
  ShortStr located = name;
  LocateFile(located, homeDirectory);
  int handle;
  if (DosOpen(located, kDosReadOnly, handle) != kDosOk) {
    TakeDosError();
    return false;
  }
  int64_t length = 0, start = 0;
  bool ok = DosSeek(handle, 0, kDosSeekEnd, length) == kDosOk &&
            DosSeek(handle, 0, kDosSeekStart, start) == kDosOk;
  bool failed = !ok || length >= 65536;
  if (!failed) AllocAligned(block, uint32_t(length), failed);
  if (failed) {
    message = "Muisti ei riit\x84 tiedostoon ";
    message.Append(located.view());
  } else {
    uint32_t done = 0;
    failed =
        DosRead(handle, block.data, uint32_t(length), done) != kDosOk || done != uint32_t(length);
    block.size = done;
  }
  DosClose(handle);
  TakeDosError();
  return !failed;
}
}  // namespace

void AllocAligned(MemoryBlock& block, uint32_t size, bool& failed) {
  block = MemoryBlock{};
  failed = size >= 65536;
  if (failed) return;
  // Rounded up by a paragraph as the original allocator did; 65,520 and more get the whole
  // 64 KB, so that a ring of 16-bit positions never leaves its block.
  size_t bytes = size >= 65520 ? 65536 : (size_t(size) + 16 + 15) & ~size_t(15);
  void* p = std::aligned_alloc(16, bytes);
  failed = p == nullptr;
  if (failed) return;
  std::memset(p, 0, bytes);
  blocks.emplace_back(static_cast<uint8_t*>(p), &std::free);
  block.data = static_cast<uint8_t*>(p);
  block.size = size;
}

void LoadFileToMemory(MemoryBlock& block, const ShortStr& name, int policy) {
  ShortStr message;
  if (TryLoad(block, name, message)) return;
  block = MemoryBlock{};
  switch (policy) {
    case kMissingEndsProgram: EndProgramWithMessage(message);
    case kMissingBuiltIn: {
      bool failed;
      AllocAligned(block, 0, failed);
      return;
    }
    default: return;
  }
}

void LoadAttributeFile() {
  MemoryBlock block;
  LoadFileToMemory(block, "ATRIB.ZNT", kMissingNoBlock);
  if (block.data != nullptr && block.size >= 17) {
    std::memcpy(savedState.engineState.bytes + 1, block.data, 17);
  }
  DeriveUiAttributes();
  RestoreState(savedState.engineState);
}

void LoadKeyboardFile() {
  MemoryBlock block;
  LoadFileToMemory(block, "KBD.ZNT", kMissingEndsProgram);
  if (!KeyboardImageValid(block.data, block.size))
    EndProgramWithMessage("Tiedosto KBD.ZNT on vioittunut!");
  keyboardImage = block;
  SetKeyTable(block.data, block.size);
}
