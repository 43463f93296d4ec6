#include "engine/screen_ops.h"

#include <algorithm>
#include <cstring>

#include "engine/charsets.h"
#include "engine/work_area.h"

namespace {

int CellIndex(int x, int y) { return (y - 1) * kScreenCols + (x - 1); }
uint16_t BlankCell() { return uint16_t(0x20 | work.blank_attr << 8); }
uint16_t ErasedCell() { return uint16_t(work.erase_char | work.blank_attr << 8); }

// The flags of cells [start, end) become 0; a row cleared whole is no longer flagged.
void ClearFlags(int start, int end) {
  ForEachRowPart(start, end, [](ShadowRow& row, int first, int count, int) {
    if (!row.flagged) return;
    std::memset(row.flags + first, 0, size_t(count));
    if (count == kScreenCols) row.flagged = false;
  });
}

// The n cells from to on become copies of cell, eight to a store. Erased spans have every
// length, so the last eight cells are stored ending at the end, over the block before if
// need be (both hold the same cell): a loop of a few blocks and no cell-by-cell tail, whose
// varying count the branch predictor cannot follow.
void Fill(uint16_t* to, int n, uint16_t cell) {
  uint16_t eight[8];
  for (uint16_t& c : eight) c = cell;
  if (n < 8) {
    for (int i = 0; i < n; ++i) to[i] = cell;
    return;
  }
  for (int i = 0; i < n - 8; i += 8) std::memcpy(to + i, eight, sizeof eight);
  std::memcpy(to + n - 8, eight, sizeof eight);
}

// Cells [start, end) become copies of cell.
void FillCells(int start, int end, uint16_t cell) {
  ForEachRowPart(start, end, [cell](ShadowRow& row, int first, int count, int) {
    Fill(row.cells + first, count, cell);
  });
}

// Cells [start, end) become blank cells: a space, blank_attr, flags 0.
void BlankRange(int start, int end) {
  FillCells(start, end, BlankCell());
  ClearFlags(start, end);
  MarkPending(start, end - start);
}

// Moves count cells (and their flags) of row y from column index from to column index to;
// the ranges may overlap.
void MoveInRow(int y, int from, int to, int count) {
  ShadowRow& row = ShadowRowAt(y);
  std::memmove(row.cells + to, row.cells + from, size_t(count) * 2);
  if (row.flagged) std::memmove(row.flags + to, row.flags + from, size_t(count));
}

// Rows top..bottom move up by k (k <= height); the k rows freed at the bottom are blank.
void ScrollUpBy(int top, int bottom, int k) {
  uint8_t* rows = unsaved.row_of + top - 1;
  std::rotate(rows, rows + k, rows + (bottom - top + 1));
  BlankRange(CellIndex(1, bottom + 1 - k), CellIndex(1, bottom + 1));
  MarkPending(CellIndex(1, top), (bottom - top + 1) * kScreenCols);
}

// Rows top..bottom move down by k; the k rows freed at the top are blank.
void ScrollDownBy(int top, int bottom, int k) {
  uint8_t* rows = unsaved.row_of + top - 1;
  std::rotate(rows, rows + (bottom - top + 1 - k), rows + (bottom - top + 1));
  BlankRange(CellIndex(1, top), CellIndex(1, top + k));
  MarkPending(CellIndex(1, top), (bottom - top + 1) * kScreenCols);
}

void ScrollRegionUp() { ScrollUpBy(work.rullaus_alku, work.rullaus_loppu, 1); }
void ScrollRegionDown() { ScrollDownBy(work.rullaus_alku, work.rullaus_loppu, 1); }

// Row 1 goes to the host's line buffer before it scrolls away: 160 bytes at successive
// offsets of its 64 KB block, the offset advancing modulo 65536, so the block is a ring.
void SaveTopLine() {
  FarPtr* ref = unsaved.scroll_save_ref;
  if (!unsaved.scroll_save_on || !ref || !ref->base || work.rullaus_alku != 1) return;
  uint16_t offset = ref->offset;
  const uint16_t* cells = ShadowRowAt(1).cells;
  for (int i = 0; i < kScreenCols; ++i) {
    uint16_t cell = cells[i];
    ref->base[offset++] = uint8_t(cell);
    ref->base[offset++] = uint8_t(cell >> 8);
  }
  ref->offset = offset;
}

// Cells in the selective erase keep attribute and flags and are spared when protected.
void SelectiveEraseRange(int start, int end) {
  ForEachRowPart(start, end, [](ShadowRow& row, int first, int count, int) {
    for (int i = first; i < first + count; ++i) {
      if (row.flags[i] & kFlagProtected) continue;
      row.cells[i] = uint16_t((row.cells[i] & 0xFF00) | 0x20);
    }
  });
  MarkPending(start, end - start);
}

void EraseSpan(int start, int end) {
  if (end <= start) return;
  if (work.selective_erase == 1)
    SelectiveEraseRange(start, end);
  else
    EraseRange(start, end);
}

unsigned AtLeastOne(unsigned n) { return n < 1 ? 1 : n; }

// How many cells of the row from column index col on carry no flag, up to the first that
// does or the row's end.
int UnflaggedFrom(const ShadowRow& row, int col) {
  if (!row.flagged) return kScreenCols - col;
  int i = col;
  while (i < kScreenCols && row.flags[i] == 0) ++i;
  return i - col;
}

}  // namespace

void Touch() {
  work.wrap_pending = 0;
  unsaved.cursor_dirty = 1;
}

void EraseRange(int start, int end) {
  if (end <= start) return;
  FillCells(start, end, ErasedCell());
  ClearFlags(start, end);
  MarkPending(start, end - start);
}

// In the lower half of a double-height line only the strokes that run down out of the
// cell continue; everything else would be the top of a glyph that is not there.
uint8_t LowerHalfGlyph(uint8_t glyph) {
  // clang-format off
  switch (glyph) {
    case 0xB3: case 0xBF: case 0xDA: case 0xC3: case 0xC5: case 0xB4: case 0xC2: return 0xB3;
  }
  // clang-format on
  return 0x20;
}

void WrapToNextLine() {
  LineFeed();
  work.kursori_x = 1;
  work.wrap_pending = 0;
}

void InsertBlankAtCursor() {
  const int cell = CursorCell(), col = work.kursori_x - 1;
  if (col < kScreenCols - 1) MoveInRow(work.kursori_y, col, col + 1, kScreenCols - 1 - col);
  BlankRange(cell, cell + 1);
  MarkPending(cell, kScreenCols - col);
}

// Where this loop falls among the cache lines moved the speed of plain text by a tenth with
// changes elsewhere in the engine (the same instructions, measured by bench_engine); on a
// cache line of its own it keeps one speed.
[[gnu::aligned(64)]] const uint8_t* PrintRun(const uint8_t* p, const uint8_t* end,
                                             const uint16_t* text) {
  const uint16_t attr = uint16_t(work.current_attr << 8);
  while (p < end && text[*p] != kNotText) {
    unsaved.cursor_dirty = 1;
    if (work.wrap_pending == 1) WrapToNextLine();
    // The cells from the cursor up to the first flagged one or the end of its row, as many
    // as there are bytes for; a flagged cell is PutChar's.
    const int x = work.kursori_x, first = CursorCell();
    ShadowRow& row = ShadowRowAt(work.kursori_y);
    const int open = UnflaggedFrom(row, x - 1);
    if (open == 0) break;
    uint16_t* const from = row.cells + x - 1;
    uint16_t* cell = from;
    const uint8_t* const limit = p + std::min<ptrdiff_t>(end - p, open);
    do {
      const uint16_t glyph = text[*p];
      if (glyph == kNotText) break;
      *cell++ = uint16_t(glyph | attr);
    } while (++p < limit);
    const int n = int(cell - from);
    MarkPending(first, n);
    if (x + n <= kScreenCols) {
      work.kursori_x = uint8_t(x + n);
    } else if (work.autowrap_mode != 0) {  // column 80 printed: the wrap waits for the next glyph
      work.kursori_x = kScreenCols;
      work.wrap_pending = 1;
    } else {  // without auto-wrap what follows overwrites column 80
      work.kursori_x = kScreenCols;
      for (; p < end && text[*p] != kNotText; ++p) cell[-1] = uint16_t(text[*p] | attr);
    }
  }
  return p;
}

void LineFeed() {
  if (work.kursori_y == work.rullaus_loppu) {
    SaveTopLine();
    ScrollRegionUp();
  } else if (work.kursori_y < kTermRows) {
    ++work.kursori_y;
  }
  if (work.newline_mode != 0) work.kursori_x = 1;
}

void Index() {
  Touch();
  if (work.kursori_y < work.rullaus_loppu)
    ++work.kursori_y;
  else
    ScrollRegionUp();
}

void NextLine() {
  work.kursori_x = 1;
  Index();
}

void ReverseIndex() {
  Touch();
  if (work.kursori_y > work.rullaus_alku)
    --work.kursori_y;
  else
    ScrollRegionDown();
}

// IL and DL: n repetitions at most clear the rows from the cursor to the margin, so the
// count is cut to that height and done as one move.
static void InsertOrDeleteLines(unsigned n, bool insert) {
  Touch();
  n = AtLeastOne(n);
  int y = work.kursori_y, bottom = work.rullaus_loppu;
  if (y == bottom) {
    int row = CellIndex(1, y);
    EraseRange(row, row + kScreenCols);
  } else if (y < bottom) {
    int k = int(std::min<unsigned>(n, unsigned(bottom - y + 1)));
    if (insert)
      ScrollDownBy(y, bottom, k);
    else
      ScrollUpBy(y, bottom, k);
  }
  work.kursori_x = 1;
}

void InsertLines(unsigned n) { InsertOrDeleteLines(n, true); }
void DeleteLines(unsigned n) { InsertOrDeleteLines(n, false); }

void InsertChars(unsigned n) {
  Touch();
  int x = work.kursori_x;
  int k = int(std::min<unsigned>(AtLeastOne(n), unsigned(kScreenCols + 1 - x)));
  int cell = CursorCell(), rowEnd = CellIndex(1, work.kursori_y) + kScreenCols;
  MoveInRow(work.kursori_y, x - 1, x - 1 + k, rowEnd - cell - k);
  BlankRange(cell, cell + k);
  MarkPending(cell, rowEnd - cell);
}

void DeleteChars(unsigned n) {
  Touch();
  int x = work.kursori_x;
  int k = int(std::min<unsigned>(AtLeastOne(n), unsigned(kScreenCols + 1 - x)));
  int cell = CursorCell(), rowEnd = CellIndex(1, work.kursori_y) + kScreenCols;
  MoveInRow(work.kursori_y, x - 1 + k, x - 1, rowEnd - cell - k);
  BlankRange(rowEnd - k, rowEnd);
  MarkPending(cell, rowEnd - cell);
}

void EraseDisplay(unsigned ps) {
  Touch();
  int cell = CursorCell(), termEnd = kTermRows * kScreenCols;
  switch (ps) {
    case 0:
      if (work.kursori_y <= kTermRows) EraseSpan(cell, termEnd);
      break;
    case 1: EraseSpan(0, cell + 1); break;
    case 2: EraseSpan(0, termEnd); break;
  }
  work.selective_erase = 0;
}

void EraseLine(unsigned ps) {
  Touch();
  int cell = CursorCell(), row = CellIndex(1, work.kursori_y);
  switch (ps) {
    case 0: EraseSpan(cell, row + kScreenCols); break;
    case 1: EraseSpan(row, cell + 1); break;
    case 2: EraseSpan(row, row + kScreenCols); break;
  }
  work.selective_erase = 0;
}

void EraseChars(unsigned n) {
  int cell = CursorCell();
  EraseRange(cell, int(std::min<unsigned>(unsigned(cell) + AtLeastOne(n), kScreenCells)));
}

void CursorUp(unsigned n) {
  Touch();
  int low = work.origin_mode ? work.rullaus_alku : 1;
  work.kursori_y = uint8_t(std::max<int>(int(work.kursori_y) - int(AtLeastOne(n)), low));
}

void CursorDown(unsigned n) {
  Touch();
  int high = work.origin_mode ? work.rullaus_loppu : kTermRows;
  work.kursori_y = uint8_t(std::min<unsigned>(work.kursori_y + AtLeastOne(n), unsigned(high)));
}

void CursorForward(unsigned n) {
  Touch();
  work.kursori_x = uint8_t(std::min<unsigned>(work.kursori_x + AtLeastOne(n), kScreenCols));
}

void CursorBack(unsigned n) {
  Touch();
  work.kursori_x = uint8_t(std::max<int>(int(work.kursori_x) - int(AtLeastOne(n)), 1));
}

void CursorPosition(unsigned row, unsigned col) {
  Touch();
  row = AtLeastOne(row);
  if (work.origin_mode) {
    unsigned top = work.rullaus_alku, bottom = work.rullaus_loppu;
    work.kursori_y = uint8_t(std::min(top + row - 1, bottom));
  } else {
    work.kursori_y = uint8_t(std::min<unsigned>(row, kTermRows));
  }
  work.kursori_x = uint8_t(std::clamp<unsigned>(col, 1, kScreenCols));
}

void CursorHome() {
  Touch();
  work.kursori_x = 1;
  work.kursori_y = work.origin_mode ? work.rullaus_alku : 1;
}

void Backspace() {
  Touch();
  if (work.kursori_x > 1) --work.kursori_x;
}

void CarriageReturn() {
  Touch();
  work.kursori_x = 1;
}

void HorizontalTab() {
  for (int col = work.kursori_x + 1; col <= kScreenCols; ++col) {
    if (work.tab_stops[col - 1] != 0) {
      Touch();
      work.kursori_x = uint8_t(col);
      return;
    }
  }
  // No stop: the cursor goes to the margin and a pending wrap survives, but the visible
  // cursor must still follow it.
  work.kursori_x = kScreenCols;
  unsaved.cursor_dirty = 1;
}

void SetTabStop() { work.tab_stops[work.kursori_x - 1] = 1; }

void ClearTabStops(unsigned ps) {
  if (ps == 0) work.tab_stops[work.kursori_x - 1] = 0;
  if (ps == 3) std::memset(work.tab_stops, 0, sizeof work.tab_stops);
}

void ResetTabStops() {
  for (int col = 1; col <= kScreenCols; ++col) work.tab_stops[col - 1] = (col - 1) % 8 == 0;
}

void SetScrollRegion(unsigned top, unsigned bottom) {
  Touch();
  top = std::clamp<unsigned>(top, 1, kTermRows);
  if (bottom == 0) bottom = kTermRows;
  if (bottom > kTermRows || bottom <= top) return;
  work.rullaus_alku = uint8_t(top);
  work.rullaus_loppu = uint8_t(bottom);
  CursorHome();
}

void SetRendition(const uint16_t* params, int count) {
  static const uint16_t kNormal = 0;
  if (count <= 0) params = &kNormal, count = 1;
  unsigned r = work.rendition;
  for (int i = 0; i < count; ++i) {
    switch (params[i]) {
      case 0: r = 0; break;
      case 1: r |= 1; break;
      case 4: r |= 2; break;
      case 5: r |= 4; break;
      case 7: r |= 8; break;
      case 22: r &= ~1u; break;
      case 24: r &= ~2u; break;
      case 25: r &= ~4u; break;
      case 27: r &= ~8u; break;
    }
  }
  work.rendition = uint16_t(r);
  work.current_attr = AttributeOf(r);
}

void SetScreenReverse(bool on) {
  work.normal_reverse = on ? 8 : 0;
  work.blank_attr = AttributeOf(0);
  work.current_attr = AttributeOf(work.rendition);
}

void SaveCursor() {
  work.saved_x = work.kursori_x;
  work.saved_y = work.kursori_y;
  work.saved_rendition = work.rendition;
  work.saved_autowrap = work.autowrap_mode;
  work.saved_origin = work.origin_mode;
  work.saved_gl = work.GL.target;
}

void RestoreCursor() {
  Touch();
  // The save area may come from a stored block; only screen positions are accepted.
  work.kursori_x = uint8_t(std::clamp<int>(work.saved_x, 1, kScreenCols));
  work.kursori_y = uint8_t(std::clamp<int>(work.saved_y, 1, kScreenRows));
  work.rendition = work.saved_rendition;
  work.autowrap_mode = work.saved_autowrap;
  work.origin_mode = work.saved_origin;
  work.GL.target = work.saved_gl;
  work.current_attr = AttributeOf(work.rendition);
}

void MarkLine(uint8_t final) {
  bool lowerHalf = final == '4' || final == ';';
  ShadowRow& row = ShadowRowAt(work.kursori_y);
  if (lowerHalf) row.flagged = true;
  uint8_t* flags = row.flags;
  for (int i = 0; i < kScreenCols; ++i)
    flags[i] = lowerHalf ? flags[i] | kFlagLowerHalf : flags[i] & ~kFlagLowerHalf;
}
