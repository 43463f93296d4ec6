// The PC's text "video memory": 25 rows of 80 cells (character low byte, attribute high
// byte), with the hardware cursor's position and shape. The engine's flush writes here;
// the frontend presents it. Only the main thread touches it.
#pragma once
#include <cstdint>

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenCells = kScreenCols * kScreenRows;

struct VideoMemory {
  uint16_t cells[kScreenCells];
  int cursorX = 1, cursorY = 1;  // 1-based, as the CRT controller's position
  // The cursor's shape: its first and last scan line in a 14-line cell; top > bottom hides it.
  int cursorScanTop = 12, cursorScanBottom = 13;
  uint32_t generation = 0;  // bumped on every change the frontend must show
  // The range of cells changed since the frontend last presented (count 0: none).
  int dirtyStart = 0, dirtyEnd = 0;  // [start, end)
  void MarkDirty(int start, int count) {
    if (count <= 0) return;
    if (dirtyEnd == dirtyStart) {
      dirtyStart = start;
      dirtyEnd = start + count;
    } else {
      if (start < dirtyStart) dirtyStart = start;
      if (start + count > dirtyEnd) dirtyEnd = start + count;
    }
    ++generation;
  }
};

extern VideoMemory videoMemory;
