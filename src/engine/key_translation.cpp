// Keyboard translation over the KBD.ZNT image, the hot key, and the order in which
// NextInput serves its three sources: replies, the rest of a key sequence, a new key.

#include <cstring>

#include "engine/key_translation.h"
#include "engine/keyboard.h"
#include "engine/reply_queue.h"
#include "engine/work_area.h"

namespace {

// The installed image; key words, their sequence offsets and the sequence data are all
// inside it. With no image (or a refused one) nothing is translated.
struct KeyTable {
  const uint8_t* image = nullptr;
  size_t size = 0;
  size_t key_codes = 0;     // byte offset of section 1
  size_t key_offsets = 0;   // byte offset of section 2
  size_t key_count = 0;     // words in section 1, its closing zero word included
  size_t key_seq_base = 0;  // byte offset of section 3
  // Byte offset of the next word of the sequence in progress; none when past the image.
  size_t key_seq_pos = 0;
  bool sequence_pending = false;
};

KeyTable keys;

struct HotKey {
  uint16_t key = 0;
  uint16_t replacement = 0;
  uint8_t* hit = nullptr;
};
HotKey hotKey;

// A 16-bit little-endian word of the image; 0 outside it, which ends any sequence there.
uint16_t ImageWord(size_t offset) {
  if (!keys.image || offset > keys.size || keys.size - offset < 2) return 0;
  return uint16_t(keys.image[offset] | keys.image[offset + 1] << 8);
}

uint16_t ReadKeyWithHotKey() {
  uint16_t key = ReadBiosKey();
  if (key != 0 && key == hotKey.key && hotKey.hit) {
    key = hotKey.replacement;
    *hotKey.hit = 1;
  }
  return key;
}

// Position of the key word in the table (the closing word not searched), or -1.
long FindKey(uint16_t word) {
  for (size_t i = 0; i + 1 < keys.key_count; ++i)
    if (ImageWord(keys.key_codes + 2 * i) == word) return long(i);
  return -1;
}

uint16_t NextSequenceWord() {
  if (!keys.sequence_pending) return 0;
  uint16_t word = ImageWord(keys.key_seq_pos);
  if (word == 0) {
    keys.sequence_pending = false;
    return 0;
  }
  keys.key_seq_pos += 2;
  return word;
}

}  // namespace

void ClearKeyTable() { keys = KeyTable{}; }

void ResetKeyTranslation() {
  ClearKeyTable();
  hotKey = HotKey{};
}

bool KeyImageValid(const uint8_t* table, size_t size) {
  if (!table || size < 8) return false;
  auto word = [&](size_t at) { return size_t(table[at] | table[at + 1] << 8); };
  size_t codes = 16 * word(2), offsets = 16 * word(4), seqs = 16 * word(6);
  if (offsets < codes || codes > size || seqs > size) return false;
  size_t count = (offsets - codes) / 2;
  return offsets + 2 * count <= size;
}

void SetKeyTable(const uint8_t* table, size_t size) {
  keys = KeyTable{};
  if (!KeyImageValid(table, size)) return;
  auto word = [&](size_t at) { return size_t(table[at] | table[at + 1] << 8); };
  keys.image = table;
  keys.size = size;
  keys.key_codes = 16 * word(2);
  keys.key_offsets = 16 * word(4);
  keys.key_count = (keys.key_offsets - keys.key_codes) / 2;
  keys.key_seq_base = 16 * word(6);
}

void SetHotKey(uint16_t key, uint16_t replacement, uint8_t& hit) {
  hit = 0;
  hotKey = HotKey{key, replacement, &hit};
}

void PollKey(uint16_t& key) { key = ReadKeyWithHotKey(); }

void NextInput(uint16_t& code) {
  int reply = TakeReplyByte();
  if (reply >= 0) {
    code = uint16_t(reply);
    return;
  }
  if (uint16_t word = NextSequenceWord()) {
    code = word;
    return;
  }
  for (;;) {
    uint16_t key = ReadKeyWithHotKey();
    if (key == 0) {
      code = 0;
      return;
    }
    long i = FindKey(key);
    uint16_t searched = key;
    if (i < 0) {
      searched = uint16_t(0xFF00 | (key & 0xFF));
      i = FindKey(searched);
    }
    if (i < 0) {
      code = key;
      return;
    }
    // A key listed twice: the first sequence for cursor-key mode, the second otherwise.
    if (work.cursor_keys_mode != 1 && size_t(i) + 1 < keys.key_count &&
        ImageWord(keys.key_codes + 2 * size_t(i + 1)) == searched)
      ++i;
    size_t start = keys.key_seq_base + ImageWord(keys.key_offsets + 2 * size_t(i));
    uint16_t first = ImageWord(start);
    if (first == 0) continue;  // a key mapped to nothing is swallowed
    keys.key_seq_pos = start + 2;
    keys.sequence_pending = true;
    code = first;
    return;
  }
}
