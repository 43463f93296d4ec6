// The four character tables, the numbers that name slots and tables inside set
// references, and designation. Every lookup goes through a number that may have come back
// from a state file of another run or a damaged one, so each number is checked and an
// unknown one resolves to the base set.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>

#include "engine/work_area.h"

// Numbers of the four slots, as GL, GR and saved_gl name them.
enum SlotNumber : uint16_t { kSlotG0 = 0, kSlotG1 = 1, kSlotG2 = 2, kSlotG3 = 3 };
// Numbers of the four tables, as G0..G3 name them.
enum TableNumber : uint16_t {
  kTableSuomId = 0,
  kTableUsAscii = 1,
  kTableSpeGra = 2,
  kTableSuppl = 3
};
constexpr int kTableCount = 4;

using CharTable = std::array<uint8_t, 128>;
extern const std::array<CharTable, kTableCount> charTables;  // indexed by TableNumber

// The table that final "B" designates: USAscii or SUOMId, by us_ascii_base.
inline TableNumber BaseSet() { return work.us_ascii_base == 1 ? kTableUsAscii : kTableSuomId; }

// The number of the table a G slot holds (the base set for an unknown slot or table number).
inline unsigned TableNumberOfSlot(uint16_t slot) {
  uint16_t table = BaseSet();
  // G0..G3 are four consecutive set references in the packed work area.
  if (slot < 4) std::memcpy(&table, reinterpret_cast<const uint8_t*>(&work.G0) + 4 * slot, 2);
  return table < kTableCount ? table : unsigned(BaseSet());
}
inline const uint8_t* TableOfSlot(uint16_t slot) {
  return charTables[TableNumberOfSlot(slot)].data();
}

// The glyph of every byte that prints in ground, 20h..7Eh through one table and A0h..FFh
// through another, in one lookup; kNotText for every other byte.
constexpr uint16_t kNotText = 0x100;
using TextTable = std::array<uint16_t, 256>;
extern const std::array<TextTable, kTableCount * kTableCount> textTables;  // [left * 4 + right]
// The text table of the present GL and GR.
inline const uint16_t* TextTableInUse() {
  return textTables[TableNumberOfSlot(work.GL.target) * kTableCount +
                    TableNumberOfSlot(work.GR.target)]
      .data();
}

// Glyph of a printable byte 20h..7Eh through GL or a pending single shift, which it ends.
inline uint8_t LookupLeft(uint8_t b) {
  uint8_t shift = work.single_shift;
  if (shift == 2 || shift == 3) [[unlikely]] {
    work.single_shift = 0;
    return TableOfSlot(shift)[b];
  }
  return TableOfSlot(work.GL.target)[b];
}

// Glyph of a byte A0h..FFh through GR; a pending single shift stays pending.
inline uint8_t LookupRight(uint8_t b) { return TableOfSlot(work.GR.target)[b & 0x7F]; }
// True while a glyph and a store are all a printable byte needs, cell flags apart: no
// insert mode, no protection and no single shift pending.
inline bool PrintsByLookup() {
  return work.insert_mode != 1 && work.protect_mode == 0 && uint8_t(work.single_shift - 2) >= 2;
}

// What plain_text_table must hold for the present state (see work_area.h).
inline const uint8_t* PlainTextTable() {
  if ((unsaved.seq_state | unsaved.pending_count) != 0 || work.wrap_pending == 1 ||
      !PrintsByLookup() || ShadowRowAt(work.kursori_y).flagged)
    return nullptr;
  return TableOfSlot(work.GL.target);
}
inline void RefreshPlainTextTable() {
  unsaved.plain_text_table = PlainTextTable();
  unsaved.plain_text_row = ShadowRowAt(work.kursori_y).cells;
}

// ESC ( ) * + final: slot 0..3 gets the set of the final; an unknown final changes nothing.
void Designate(int slot, uint8_t final);
// The reference that names a slot; GL and GR hold these.
void InvokeLeft(uint16_t slot);
void InvokeRight(uint16_t slot);
// G0 := base, G1 := Suppl, GL := G0, GR := G1, as both resets do.
void ResetCharsets();
