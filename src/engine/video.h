// The video adapter: the only engine code that touches the display. On this platform the
// PC's video memory is the videoMemory framebuffer that the frontend presents; there is no
// snow and no retrace to wait for, so every update style is one block copy, and the cursor
// scan lines follow the 14-line (EGA/VGA) table.
#pragma once
#include <cstdint>
#include <cstring>

#include "engine/work_area.h"
#include "platform/video_memory.h"

// Copies the pending span of the shadow screen into video memory, unless the host's hold
// byte is set (then the span stays and keeps growing).
[[gnu::always_inline]] inline void FlushPending() {
  int count = unsaved.pending_count;
  if (count == 0 || *unsaved.hold_ref != 0) return;
  int start = unsaved.pending_start;
  unsaved.pending_count = 0;
  if (count == 1) {
    videoMemory.cells[start] = ShadowCell(start);
  } else {
    ForEachRowPart(start, start + count, [](const ShadowRow& row, int first, int n, int index) {
      std::memcpy(videoMemory.cells + index, row.cells + first, size_t(n) * 2);
    });
  }
  videoMemory.MarkDirty(start, count);
}

// Moves the hardware cursor to (kursori_x, kursori_y) when cursor_dirty is set.
[[gnu::always_inline]] inline void UpdateHardwareCursor() {
  if (!unsaved.cursor_dirty) return;
  unsaved.cursor_dirty = 0;
  if (videoMemory.cursorX == work.kursori_x && videoMemory.cursorY == work.kursori_y) return;
  videoMemory.cursorX = work.kursori_x;
  videoMemory.cursorY = work.kursori_y;
  ++videoMemory.generation;
}

// The flush of one cell just printed by FeedChar's plain-text path, which keeps no pending
// span, and the cursor moved after it. The row has not changed, so it is compared, not
// stored again; cursor_dirty is 0 between operations.
[[gnu::always_inline]] inline void ShowPrintedCell(int cell, uint16_t value) {
  videoMemory.cells[cell] = value;
  // Text mostly lands inside the changed range already (the frontend has not presented
  // since): then only the generation moves, and only a cell outside widens the range.
  if (cell >= videoMemory.dirtyStart && cell < videoMemory.dirtyEnd)
    ++videoMemory.generation;
  else
    videoMemory.MarkDirty(cell, 1);
  videoMemory.cursorX = work.kursori_x;
  if (videoMemory.cursorY != work.kursori_y) [[unlikely]]
    videoMemory.cursorY = work.kursori_y;
}

// Video memory as the shadow screen is, the cursor at (1, 1) in its loaded shape.
void ResetVideoMemory();

// Programs the cursor's scan lines from cursor_top/cursor_bottom/cursor_visible.
void ProgramCursorShape();
// Copies n cells of video memory from cell index start.
void ReadVideoCells(uint16_t* cells, int start, int n);
// BEL: the outer terminal's bell, through the frontend; never waits.
void RingBell();
