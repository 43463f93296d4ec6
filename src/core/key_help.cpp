#include "core/key_help.h"

#include "core/saved_state.h"
#include "engine/engine.h"
#include "engine/key_translation.h"

MemoryBlock keyboardImage;

namespace {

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

}  // namespace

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
