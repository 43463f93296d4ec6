// The engine's call interface: set-up, the state block, and the operations through which
// terminal mode feeds the host's bytes and every other screen draws.

#include "engine/engine.h"

#include <algorithm>
#include <cstring>

#include "engine/charsets.h"
#include "engine/interpreter.h"
#include "engine/key_translation.h"
#include "engine/screen_ops.h"
#include "engine/video.h"
#include "engine/work_area.h"

WorkArea work;
EngineUnsaved unsaved;

namespace {

// Where the host's words and hold byte live until the host installs its own: writes to
// the words go nowhere, and the hold byte reads non-zero so nothing reaches the display.
uint16_t hostWordSink[4];
uint8_t holdUntilInstalled = 1;

constexpr uint8_t kAttributesAtLoad[16] = {0x07, 0x0F, 0x01, 0x09, 0x87, 0x8F, 0x81, 0x89,
                                           0x70, 0x78, 0x76, 0x7E, 0xF0, 0xF8, 0xF6, 0xFE};

// The tables designated at load and again by InitEngine; GR is G2 at load, G1 after.
void DesignateInitialSets(WorkArea& w, uint16_t grSlot) {
  w.G0.target = kTableSuomId;
  w.G1.target = kTableSpeGra;
  w.G2.target = kTableSuppl;
  w.G3.target = kTableSuppl;
  w.GL.target = kSlotG0;
  w.GR.target = grSlot;
}

WorkArea WorkAreaAtLoad() {
  WorkArea w{};
  std::memcpy(w.atrib_malli, kAttributesAtLoad, sizeof w.atrib_malli);
  DesignateInitialSets(w, kSlotG2);
  w.rullaus_alku = 1;
  w.rullaus_loppu = kTermRows;
  w.kursori_x = w.kursori_y = 1;
  w.current_attr = 0x07;
  w.saved_x = w.saved_y = 1;
  w.saved_gl = kSlotG0;
  w.ansi_mode = 1;
  w.conformance_level = 1;
  w.erase_char = 0x20;
  w.blank_attr = 0x07;
  for (int col = 9; col <= 73; col += 8) w.tab_stops[col - 1] = 1;
  w.cursor_top = 6;
  w.cursor_bottom = 7;
  w.cursor_visible = 1;
  return w;
}

// A block from a state file may be damaged or from another build: positions outside the
// screen and a region that does not fit are brought back to what the engine can work in.
void KeepWorkAreaInBounds() {
  work.kursori_x = uint8_t(std::clamp<int>(work.kursori_x, 1, kScreenCols));
  work.kursori_y = uint8_t(std::clamp<int>(work.kursori_y, 1, kScreenRows));
  if (work.rullaus_alku < 1 || work.rullaus_alku >= work.rullaus_loppu ||
      work.rullaus_loppu > kTermRows) {
    work.rullaus_alku = 1;
    work.rullaus_loppu = kTermRows;
  }
}

int ClampedStart(uint16_t x, uint16_t y) {
  int cx = std::clamp<int>(x, 1, kScreenCols), cy = std::clamp<int>(y, 1, kScreenRows);
  return (cy - 1) * kScreenCols + (cx - 1);
}

int ClampedCount(uint16_t count, int start) {
  return std::clamp<int>(count, 1, kScreenCells - start);
}

// How every operation that interprets ends: the changes shown (unless held back), whether
// the next byte may take the plain-text path worked out, and the cursor placed.
[[gnu::always_inline]] inline void FinishOperation() {
  FlushPending();
  RefreshPlainTextTable();
  UpdateHardwareCursor();
}

void LoadEngineValues() {
  work = WorkAreaAtLoad();
  unsaved = EngineUnsaved{};
  unsaved.print_request_ref = &hostWordSink[0];
  unsaved.print_first_ref = &hostWordSink[1];
  unsaved.print_last_ref = &hostWordSink[2];
  unsaved.no_echo_ref = &hostWordSink[3];
  unsaved.hold_ref = &holdUntilInstalled;
  for (int y = 0; y < kScreenRows; ++y) {
    unsaved.row_of[y] = uint8_t(y);
    std::fill(std::begin(unsaved.shadow_rows[y].cells), std::end(unsaved.shadow_rows[y].cells),
              uint16_t(0x0720));
  }
  unsaved.report_parity = 'N';
  unsaved.report_data_bits = 8;
  unsaved.report_stop_bits = 1;
  unsaved.report_speed = 19200;
  ResetKeyTranslation();
  RefreshPlainTextTable();
}

// The work area holds its values at load before any operation has run.
struct LoadValues {
  LoadValues() { LoadEngineValues(); }
} loadValues;

}  // namespace

void ResetEngine() {
  LoadEngineValues();
  ResetVideoMemory();
}

void InitEngine() {
  if (unsaved.init_done) return;
  for (SetRef* ref : {&work.GL, &work.GR, &work.G0, &work.G1, &work.G2, &work.G3}) ref->fill = 0;
  DesignateInitialSets(work, kSlotG1);
  ClearKeyTable();
  unsaved.init_done = true;
  RefreshPlainTextTable();
}

void FeedString(const ShortStr& s) {
  if (s.empty()) return;
  for (uint8_t b : s.view()) Interpret(b);
  FinishOperation();
}

[[gnu::noinline]] static void InterpretAndFlush(uint8_t& c) {
  c = Interpret(c);
  FinishOperation();
}

void FeedChar(uint8_t& c) {
  // Most bytes from the host are plain text: printable, in ground, nothing but a lookup and
  // a store to do and nothing held back from the display (plain_text_table says so unless
  // the host holds the display now). Those are printed straight into the shadow screen and
  // video memory.
  uint8_t b = c;
  const uint8_t* table = unsaved.plain_text_table;
  if (table && uint8_t(b - 0x20) <= 0x7E - 0x20 && *unsaved.hold_ref == 0) [[likely]] {
    int cell = CursorCell();
    uint8_t glyph = table[b];
    // The row's flags are all 0 and nothing is protected, so the flags stay as they are.
    uint16_t value = uint16_t(glyph | work.current_attr << 8);
    unsaved.plain_text_row[work.kursori_x - 1] = value;
    AdvanceAfterPrint();
    ShowPrintedCell(cell, value);
    c = glyph;
    return;
  }
  if (AdvanceSequence(b)) {
    c = 0;
    return;
  }
  InterpretAndFlush(c);
}

size_t FeedChars(const uint8_t* bytes, size_t count) {
  if (count == 0) return 0;
  const uint8_t* stop = InterpretRun(bytes, bytes + count);
  FinishOperation();
  return size_t(stop - bytes);
}

void WriteTextAt(uint16_t x, uint16_t y, uint16_t attr, const ShortStr& s, uint16_t leaveCursor) {
  uint8_t oldX = work.kursori_x, oldY = work.kursori_y;
  x = x == 0 ? work.kursori_x : uint16_t(std::clamp<int>(x, 1, kScreenCols));
  y = y == 0 ? work.kursori_y : uint16_t(std::clamp<int>(y, 1, kScreenRows));
  work.kursori_x = uint8_t(x);
  work.kursori_y = uint8_t(y);
  if (!s.empty()) {
    int n = std::min(s.size(), kScreenCols + 1 - x);
    int start = (y - 1) * kScreenCols + (x - 1);
    uint16_t* cells = ShadowRowAt(y).cells + (x - 1);
    for (int i = 0; i < n; ++i) cells[i] = uint16_t(s[i + 1] | (attr & 0xFF) << 8);
    // Widened, not replaced: a span held back by the hold byte must still reach the screen.
    MarkPending(start, n);
    work.kursori_x = uint8_t(std::min(x + s.size(), kScreenCols));
    FlushPending();
  }
  if (leaveCursor != 0) {
    unsaved.cursor_dirty = 1;
    UpdateHardwareCursor();
  } else {
    work.kursori_x = oldX;
    work.kursori_y = oldY;
  }
  RefreshPlainTextTable();
}

void ReadScreen(uint16_t* cells, uint16_t count, uint16_t x, uint16_t y) {
  if (*unsaved.hold_ref != 0) return;
  int start = ClampedStart(x, y);
  ReadVideoCells(cells, start, ClampedCount(count, start));
}

void WriteScreen(const uint16_t* cells, uint16_t count, uint16_t x, uint16_t y) {
  int start = ClampedStart(x, y), n = ClampedCount(count, start);
  ForEachRowPart(start, start + n,
                 [cells, start](ShadowRow& row, int first, int length, int index) {
                   std::memcpy(row.cells + first, cells + (index - start), size_t(length) * 2);
                 });
  MarkPending(start, n);
  FlushPending();
  RefreshPlainTextTable();
}

void ReadCellAtCursor(uint16_t& cell) {
  ReadVideoCells(&cell, (work.kursori_y - 1) * kScreenCols + (work.kursori_x - 1), 1);
}

void GetCursor(uint16_t& x, uint16_t& y) {
  x = work.kursori_x;
  y = work.kursori_y;
}

void SetCursorShape(uint16_t top, uint16_t bottom) {
  work.cursor_top = uint8_t(top & 0x0F);
  work.cursor_bottom = uint8_t(bottom & 0x0F);
  ProgramCursorShape();
}

void SaveState(EngineStateBlock& block) {
  block.bytes[0] = kWorkBytesSaved;
  std::memcpy(block.bytes + 1, &work, kWorkBytesSaved);
}

void RestoreState(const EngineStateBlock& block) {
  if (block.bytes[0] <= kWorkBytesSaved) {
    std::memcpy(&work, block.bytes + 1, kWorkBytesSaved);
    KeepWorkAreaInBounds();
    unsaved.cursor_dirty = 1;
    ProgramCursorShape();
    UpdateHardwareCursor();
  }
  work.blank_attr = AttributeOf(0);
  work.current_attr = AttributeOf(work.rendition);
  RefreshPlainTextTable();
}

void SetUpdateStyle(uint16_t style) {
  unsaved.update_style = uint8_t(style);
  unsaved.update_interrupts_enabled = (style >> 8) == 1;
}

void UseUsAscii() {
  work.us_ascii_base = 1;
  work.G0.target = kTableUsAscii;
  work.GL.target = kSlotG0;
  RefreshPlainTextTable();
}

void UseFinnishAscii() {
  work.us_ascii_base = 0;
  work.G0.target = kTableSuomId;
  work.GL.target = kSlotG0;
  RefreshPlainTextTable();
}

void SetHostVariables(uint16_t& printRequest, uint16_t& printFirstRow, uint16_t& printLastRow,
                      uint16_t& noLocalEcho) {
  unsaved.print_request_ref = &printRequest;
  unsaved.print_first_ref = &printFirstRow;
  unsaved.print_last_ref = &printLastRow;
  unsaved.no_echo_ref = &noLocalEcho;
}

void SetHoldFlag(uint8_t (&leftSet)[4], uint8_t& hold) {
  std::memcpy(leftSet, &work.GL, sizeof leftSet);
  unsaved.hold_ref = &hold;
}

void SetScrollSave(FarPtr& linePtr, uint16_t enable) {
  unsaved.scroll_save_ref = &linePtr;
  unsaved.scroll_save_on = enable != 0;
}

void SetLineReport(uint16_t speed, uint8_t dataBits, uint8_t parity, uint8_t stopBits) {
  unsaved.report_speed = speed;
  unsaved.report_data_bits = dataBits;
  unsaved.report_parity = parity;
  unsaved.report_stop_bits = stopBits;
}
