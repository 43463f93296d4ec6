// The engine's work area. Its first 162 bytes are the saved block that callers copy out
// with SaveState, keep in the state file across runs and patch by byte offset (ATRIB.ZNT,
// the reverse-video toggle), so that part is a packed record whose every offset is fixed.
// The rest (interpreter state, shadow screen, queues, references to the host's variables)
// lives beside it and never leaves the program.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/engine.h"
#include "platform/video_memory.h"

#pragma pack(push, 1)
// A set reference: the number of a slot (GL, GR) or of a table (G0..G3) in the first
// word, a filler word after it. Only the number is ever read, so a filler left by another
// run is harmless, and an unknown number resolves to the base set (charsets.h).
struct SetRef {
  uint16_t target;
  uint16_t fill;
};

struct WorkArea {
  uint8_t atrib_malli[16];
  uint16_t normal_reverse;
  SetRef GL, GR, G0, G1, G2, G3;
  uint8_t rullaus_alku;
  uint8_t rullaus_loppu;
  uint8_t kursori_x;
  uint8_t kursori_y;
  uint8_t current_attr;
  uint16_t rendition;
  uint8_t saved_x;
  uint8_t saved_y;
  uint16_t saved_rendition;
  uint8_t saved_autowrap;
  uint8_t saved_origin;
  uint16_t saved_gl;
  uint8_t wrap_pending;
  uint8_t insert_mode;
  uint8_t newline_mode;
  uint8_t cursor_keys_mode;
  uint8_t ansi_mode;
  uint8_t column_mode;
  uint8_t scroll_mode;
  uint8_t screen_mode;
  uint8_t origin_mode;
  uint8_t autowrap_mode;
  uint8_t autorepeat_mode;
  uint8_t interlace_mode;
  uint8_t us_ascii_base;
  uint8_t single_shift;
  uint8_t conformance_level;
  uint8_t print_form_feed;
  uint8_t print_full_screen;
  uint8_t protect_mode;
  uint8_t selective_erase;
  uint8_t erase_char;
  uint8_t blank_attr;
  uint8_t tab_stops[80];
  // The cursor's shape, not its place (that is kursori_x/kursori_y): its first and last
  // scan line in the cell on a scale of 0..8, 6 and 7 the underline; a top of 8 hides it,
  // and so does cursor_visible other than 1 (DECTCEM).
  uint8_t cursor_top;
  uint8_t cursor_bottom;
  uint8_t cursor_visible;
  uint8_t reserved;
};
#pragma pack(pop)

constexpr int kWorkBytesSaved = 162;
static_assert(sizeof(WorkArea) == kWorkBytesSaved);
static_assert(kEngineStateBlockSize == kWorkBytesSaved + 1);
static_assert(offsetof(WorkArea, atrib_malli) == 0);
static_assert(offsetof(WorkArea, normal_reverse) == 16);
static_assert(offsetof(WorkArea, GL) == 18);
static_assert(offsetof(WorkArea, GR) == 22);
static_assert(offsetof(WorkArea, G0) == 26);
static_assert(offsetof(WorkArea, G1) == 30);
static_assert(offsetof(WorkArea, G2) == 34);
static_assert(offsetof(WorkArea, G3) == 38);
static_assert(offsetof(WorkArea, rullaus_alku) == 42);
static_assert(offsetof(WorkArea, rullaus_loppu) == 43);
static_assert(offsetof(WorkArea, kursori_x) == 44);
static_assert(offsetof(WorkArea, kursori_y) == 45);
static_assert(offsetof(WorkArea, current_attr) == 46);
static_assert(offsetof(WorkArea, rendition) == 47);
static_assert(offsetof(WorkArea, saved_x) == 49);
static_assert(offsetof(WorkArea, saved_y) == 50);
static_assert(offsetof(WorkArea, saved_rendition) == 51);
static_assert(offsetof(WorkArea, saved_autowrap) == 53);
static_assert(offsetof(WorkArea, saved_origin) == 54);
static_assert(offsetof(WorkArea, saved_gl) == 55);
static_assert(offsetof(WorkArea, wrap_pending) == 57);
static_assert(offsetof(WorkArea, insert_mode) == 58);
static_assert(offsetof(WorkArea, newline_mode) == 59);
static_assert(offsetof(WorkArea, cursor_keys_mode) == 60);
static_assert(offsetof(WorkArea, ansi_mode) == 61);
static_assert(offsetof(WorkArea, column_mode) == 62);
static_assert(offsetof(WorkArea, scroll_mode) == 63);
static_assert(offsetof(WorkArea, screen_mode) == 64);
static_assert(offsetof(WorkArea, origin_mode) == 65);
static_assert(offsetof(WorkArea, autowrap_mode) == 66);
static_assert(offsetof(WorkArea, autorepeat_mode) == 67);
static_assert(offsetof(WorkArea, interlace_mode) == 68);
static_assert(offsetof(WorkArea, us_ascii_base) == 69);
static_assert(offsetof(WorkArea, single_shift) == 70);
static_assert(offsetof(WorkArea, conformance_level) == 71);
static_assert(offsetof(WorkArea, print_form_feed) == 72);
static_assert(offsetof(WorkArea, print_full_screen) == 73);
static_assert(offsetof(WorkArea, protect_mode) == 74);
static_assert(offsetof(WorkArea, selective_erase) == 75);
static_assert(offsetof(WorkArea, erase_char) == 76);
static_assert(offsetof(WorkArea, blank_attr) == 77);
static_assert(offsetof(WorkArea, tab_stops) == 78);
static_assert(offsetof(WorkArea, cursor_top) == 158);
static_assert(offsetof(WorkArea, cursor_bottom) == 159);
static_assert(offsetof(WorkArea, cursor_visible) == 160);
static_assert(offsetof(WorkArea, reserved) == 161);

constexpr int kTermRows = 24;  // rows 1..24 are the terminal; 25 is the status line
constexpr int kParamCount = 7;
constexpr int kReplyQueueSize = 80;
constexpr uint8_t kFlagProtected = 0x01;
constexpr uint8_t kFlagLowerHalf = 0x10;

// A row of the shadow screen: its 80 cells (character low byte, attribute high byte, as in
// video memory) and their flags: bit 0 protected (DECSCA), bit 4 lower-half mark (ESC # 4).
// Flags travel with their cells when cells are moved.
struct ShadowRow {
  uint16_t cells[kScreenCols];
  uint8_t flags[kScreenCols];
  // False only while every flag of the row is 0 (a row stays flagged when its flags are
  // cleared one by one, until it is erased whole): printing, scrolls and erases in a row
  // that is not flagged need not look at them.
  bool flagged;
};

// The part of the work area that is not saved.
struct EngineUnsaved {
  // The host's words; until SetHostVariables they point at a sink.
  uint16_t* print_request_ref;
  uint16_t* print_first_ref;
  uint16_t* print_last_ref;
  uint16_t* no_echo_ref;
  FarPtr* scroll_save_ref;
  bool scroll_save_on;
  // Until SetHoldFlag it points at a byte that reads non-zero.
  uint8_t* hold_ref;

  // Ground 0, ESC 1Bh, else the byte that entered the state; the states that collect
  // parameters have the top bit set besides (interpreter.h).
  uint8_t seq_state;
  uint16_t param_index;
  // The seven parameters kept, and a last one that takes the digits after the seventh.
  uint16_t params[kParamCount + 1];
  uint8_t cursor_dirty;

  // The shadow screen, 25 rows of 80 cells. Screen row y is shadow_rows[row_of[y - 1]]: a
  // scroll or IL/DL turns those indices round and blanks the rows it frees, instead of
  // moving the cells of every other row of the region.
  ShadowRow shadow_rows[kScreenRows];
  uint8_t row_of[kScreenRows];
  // The table of the slot in GL while the next printable byte in ground needs no more than
  // a lookup in it and a plain store (no sequence, single shift, pending wrap, insert mode,
  // protection or cell flag in the cursor's row, no span held back from video memory);
  // null otherwise. Worked out again after every operation that can change any of these or
  // move the cursor, after its flush.
  const uint8_t* plain_text_table;
  // With it, the cells of the cursor's row.
  uint16_t* plain_text_row;
  uint16_t pending_start;
  uint16_t pending_count;

  uint16_t reply_count;
  uint16_t reply_read;
  uint8_t reply_buf[kReplyQueueSize];

  uint8_t update_style;
  bool update_interrupts_enabled;  // the high byte of SetUpdateStyle was 1

  uint8_t report_parity;
  uint8_t report_data_bits;
  uint8_t report_stop_bits;
  uint16_t report_speed;

  bool init_done;
};

extern WorkArea work;
extern EngineUnsaved unsaved;

// Puts the whole engine back to its values at load (before InitEngine): the work area, the
// unsaved part, the key table and hot key, the blank shadow screen, and video memory showing
// it. For tests and tools.
void ResetEngine();

// Row y (1..25) of the shadow screen.
inline ShadowRow& ShadowRowAt(int y) { return unsaved.shadow_rows[unsaved.row_of[y - 1]]; }
// The shadow cell and the flags at cell index i = (y - 1) * 80 + (x - 1).
inline uint16_t& ShadowCell(int i) {
  return ShadowRowAt(i / kScreenCols + 1).cells[i % kScreenCols];
}
inline uint8_t CellFlags(int i) { return ShadowRowAt(i / kScreenCols + 1).flags[i % kScreenCols]; }

// Calls part(row, first, count, index) for each row that the cells [start, end) touch: the
// count cells from column first + 1 of that row, index being the cell index of the first.
template <typename Part>
inline void ForEachRowPart(int start, int end, Part part) {
  while (start < end) {
    const int y = start / kScreenCols, first = start - y * kScreenCols;
    const int count = std::min(end - start, kScreenCols - first);
    part(unsaved.shadow_rows[unsaved.row_of[y]], first, count, start);
    start += count;
  }
}

// The attribute of a rendition under the present screen reverse.
inline uint8_t AttributeOf(unsigned rendition) {
  return work.atrib_malli[(rendition ^ work.normal_reverse) & 0x0F];
}
