/*
 * Builds four 128-entry glyph tables at compile time and pairs them into sixteen 256-entry ones,
 * so that printing a run of text takes one lookup per byte. At run time a final picks the table
 * for a slot, and GL and GR pick a slot, all by number in the shared work area. Nothing here
 * updates unsaved.plain_text_table, so a caller must refresh it before FeedChar next prints
 * through it.
 */
#include "engine/charsets.h"

#include <array>

#include "engine/work_area.h"

namespace {

using Table = CharTable;

constexpr Table Identity() {
  Table t{};
  for (int i = 0; i < 128; ++i) t[i] = uint8_t(i);
  return t;
}

// Entries 20h..7Fh of a table that differs from its own codes there.
constexpr Table Upper(const uint8_t (&upper)[96]) {
  Table t = Identity();
  for (int i = 0; i < 96; ++i) t[0x20 + i] = upper[i];
  return t;
}

constexpr Table SuomId() {
  Table t = Identity();
  t[0x5B] = 0x8E;  // Ä
  t[0x5C] = 0x99;  // Ö
  t[0x5D] = 0x8F;  // Å
  t[0x5E] = 0x9A;  // Ü
  t[0x7B] = 0x84;  // ä
  t[0x7C] = 0x94;  // ö
  t[0x7D] = 0x86;  // å
  t[0x7E] = 0x81;  // ü
  return t;
}

constexpr Table SpeGra() {
  Table t = Identity();
  t[0x5F] = 0x20;
  constexpr uint8_t lines[32] = {0x04, 0xB1, 0x20, 0x20, 0x20, 0x20, 0xF8, 0xF1, 0x20, 0x20, 0xD9,
                                 0xBF, 0xDA, 0xC0, 0xC5, 0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xC3, 0xB4,
                                 0xC1, 0xC2, 0xB3, 0xF3, 0xF2, 0xE3, 0x23, 0x9C, 0xFA, 0x20};
  // Byte 71h ('q') takes lines[17], C4h, the horizontal line.
  for (int i = 0; i < 32; ++i) t[0x60 + i] = lines[i];
  return t;
}

// DEC supplemental graphics; letters CP437 lacks fall back to the plain letter.
constexpr uint8_t kSupplUpper[96] = {
    0x20, 0xAD, 0x9B, 0x9C, 0x20, 0x9D, 0x20, 0x15, 0x0F, 0x63, 0xA6, 0xAE, 0x20, 0x20, 0x20, 0x20,
    0xF8, 0xF1, 0xFD, 0x33, 0x20, 0xE6, 0x14, 0xFA, 0x20, 0x31, 0xA7, 0xAF, 0xAC, 0xAB, 0x20, 0xA8,
    0x41, 0x41, 0x41, 0x41, 0x8E, 0x8F, 0x92, 0x80, 0x45, 0x90, 0x45, 0x45, 0x8D, 0xA1, 0x8C, 0x8B,
    0x20, 0xA5, 0x4F, 0x4F, 0x4F, 0x4F, 0x99, 0x4F, 0xED, 0x55, 0x55, 0x55, 0x9A, 0x59, 0x20, 0xE1,
    0x85, 0xA0, 0x83, 0x61, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
    0x20, 0xA4, 0x95, 0xA2, 0x93, 0x6F, 0x94, 0x6F, 0xED, 0x97, 0xA3, 0x96, 0x81, 0x98, 0x20, 0x20};

// Which set each designation final means.
constexpr uint16_t kNoSet = 0xFFFF;
// Not a table number: Designate resolves it when the sequence arrives, so a later change of
// us_ascii_base alone leaves the slot's table as it was.
constexpr uint16_t kBaseSet = 0xFFFE;
constexpr std::array<uint16_t, 128> DesignationFinals() {
  std::array<uint16_t, 128> f{};
  for (auto& v : f) v = kNoSet;
  for (uint8_t c : {'B', 'A', '4', 'R', 'Q', 'K', 'Y', 'E', '6', 'Z', 'H', '7', '='})
    f[c] = kBaseSet;
  f['C'] = f['5'] = kTableSuomId;
  f['0'] = kTableSpeGra;
  f['<'] = kTableSuppl;
  return f;
}
constexpr auto kDesignationFinals = DesignationFinals();

// Designate uses the result unchecked, so its slot must be 0..3.
SetRef* SlotRef(int slot) {
  switch (slot) {
    case kSlotG0: return &work.G0;
    case kSlotG1: return &work.G1;
    case kSlotG2: return &work.G2;
    case kSlotG3: return &work.G3;
  }
  return nullptr;
}

}  // namespace

// Must keep the order of TableNumber and stay constant-initialised: loadValues in engine.cpp looks
// up a table while static objects are still being constructed.
constexpr std::array<CharTable, kTableCount> charTables = {SuomId(), Identity(), SpeGra(),
                                                           Upper(kSupplUpper)};

namespace {
constexpr std::array<TextTable, kTableCount * kTableCount> TextTables() {
  std::array<TextTable, kTableCount * kTableCount> all{};
  for (int left = 0; left < kTableCount; ++left)
    for (int right = 0; right < kTableCount; ++right) {
      // With left 0 and right 3 this is entry 3, where byte E4h reads charTables[3][64h] = 84h.
      TextTable& t = all[size_t(left * kTableCount + right)];
      for (int b = 0; b < 256; ++b)
        t[size_t(b)] = b >= 0x20 && b < 0x7F ? charTables[size_t(left)][size_t(b)]
                       : b >= 0xA0           ? charTables[size_t(right)][size_t(b & 0x7F)]
                                             : kNotText;
    }
  return all;
}
}  // namespace

constexpr std::array<TextTable, kTableCount* kTableCount> textTables = TextTables();

void Designate(int slot, uint8_t final) {
  // The mask keeps the index inside the 128 entries.
  uint16_t set = kDesignationFinals[final & 0x7F];
  if (set == kNoSet) return;
  SlotRef(slot)->target = set == kBaseSet ? uint16_t(BaseSet()) : set;
}

// GL holds a slot, not a table, so designating that slot again changes what GL prints.
void InvokeLeft(uint16_t slot) { work.GL.target = slot; }
void InvokeRight(uint16_t slot) { work.GR.target = slot; }

// G2 and G3 keep their tables; both resets clear a pending single shift themselves.
void ResetCharsets() {
  work.G0.target = BaseSet();
  work.G1.target = kTableSuppl;
  work.GL.target = kSlotG0;
  work.GR.target = kSlotG1;
}
