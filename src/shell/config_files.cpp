#include "shell/config_files.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "engine/key_translation.h"
#include "localfiles/dosfs/dosfs.h"
#include "shell/options.h"
#include "shell/program_exit.h"

MemoryBlock keyboardImage;

namespace {
// Blocks are never given back; holding them here keeps them reachable for the whole run.
std::vector<std::unique_ptr<uint8_t, decltype(&std::free)>> blocks;

uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Where the help page's records end (the offset after the zero-length record), or 0 when
// they run out of the image.
size_t HelpPageEnd(const uint8_t* image, size_t size, size_t at) {
  for (;;) {
    if (at > size || size - at < 9) return 0;
    size_t len = image[at + 8];
    if (len == 0) return at + 9;
    if (size - at - 9 < len) return 0;
    at += 9 + len;
  }
}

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
    failed = DosRead(handle, block.data, uint32_t(length), done) != kDosOk || done != uint32_t(length);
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

bool KeyboardImageValid(const uint8_t* image, size_t size) {
  if (!KeyImageValid(image, size)) return false;
  size_t help = 16 * size_t(Word(image));
  size_t codes = 16 * size_t(Word(image + 2));
  size_t offsets = 16 * size_t(Word(image + 4));
  size_t seqs = 16 * size_t(Word(image + 6));
  size_t count = (offsets - codes) / 2;
  // The key words end with a zero word: the engine's "nothing pending" rests on it.
  if (count == 0 || Word(image + codes + 2 * (count - 1)) != 0) return false;
  for (size_t i = 0; i + 1 < count; ++i) {
    if (Word(image + codes + 2 * i) == 0) continue;  // padding: never matched
    size_t at = seqs + Word(image + offsets + 2 * i);
    for (;;) {
      if (at > size || size - at < 2) return false;
      if (Word(image + at) == 0) break;
      at += 2;
    }
  }
  return HelpPageEnd(image, size, help) != 0;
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

void DrawKeyHelpPage() {
  if (keyboardImage.data == nullptr) return;
  const uint8_t* state = savedState.engineState.bytes;
  const uint8_t b = state[17];
  const size_t size = keyboardImage.size;
  const uint8_t* image = keyboardImage.data;
  if (size < 2) return;
  size_t at = 16 * size_t(Word(image));  // section 0
  while (at <= size && size - at >= 9 && image[at + 8] != 0) {
    size_t len = image[at + 8];
    if (size - at - 9 < len) break;
    uint16_t column = Word(image + at), row = Word(image + at + 2);
    uint16_t rendition = Word(image + at + 4), leave = Word(image + at + 6);
    ShortStr text(std::string_view(reinterpret_cast<const char*>(image + at + 9), len));
    WriteTextAt(column, row, state[1 + ((b ^ rendition) & 0x0F)], text, leave);
    at += 9 + len;
  }
}
