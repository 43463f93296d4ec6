/*
 * Copies the shadow screen and the cursor's shape into videoMemory, reads cells back, and passes
 * the bell to the frontend when there is one.
 */
#include "engine/video.h"

#include <cstring>

#include "engine/work_area.h"
#include "platform/frontend.h"
#include "platform/video_memory.h"

namespace {
// Scan lines of a 14-line character cell, by the 0..8 index of the work area.
constexpr uint8_t kCursorScanLines[9] = {0, 2, 4, 6, 8, 10, 12, 13, 15};
int ScanLine(int index) { return kCursorScanLines[index > 8 ? 8 : index]; }
}  // namespace

void ResetVideoMemory() {
  // Goes row by row because row_of may hold the shadow rows in another order than the screen's.
  for (int y = 1; y <= kScreenRows; ++y)
    std::memcpy(videoMemory.cells + (y - 1) * kScreenCols, ShadowRowAt(y).cells,
                sizeof ShadowRowAt(y).cells);
  videoMemory.cursorX = videoMemory.cursorY = 1;
  ProgramCursorShape();
  videoMemory.MarkDirty(0, kScreenCells);
}

void ProgramCursorShape() {
  int top = work.cursor_visible == 1 ? work.cursor_top : 8;
  videoMemory.cursorScanTop = ScanLine(top);
  videoMemory.cursorScanBottom = ScanLine(work.cursor_bottom);
  ++videoMemory.generation;
}

void ReadVideoCells(uint16_t* cells, int start, int n) {
  std::memcpy(cells, videoMemory.cells + start, size_t(n) * 2);
}

void RingBell() {
  if (frontend) frontend->Bell();
}
