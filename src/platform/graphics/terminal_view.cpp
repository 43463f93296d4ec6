// The terminal view: the picture in the user's own terminal, over the 80 x 24 text area,
// each character cell a Unicode braille pattern of 2 x 4 dots, so 160 x 96 dots for the
// 1024 x 780 raster. A dot is lit when any raster pixel under it is. The cells live in an
// ncurses window of their own above the text screen; hiding deletes it and ncurses puts the
// text screen back as it was.
#include <curses.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "platform/graphics/view.h"

namespace {

constexpr int kCols = 80, kRows = 24;
constexpr int kDotCols = kCols * 2, kDotRows = kRows * 4;
constexpr int kFrameMs = 15;
// A repaint of the whole window now and then even when the raster stands still: the text
// frontend may have redrawn its screen over it (a resize does).
constexpr int kRefreshMs = 250;

// Bits of the braille pattern by dot (column, row) in the cell.
constexpr uint8_t kDotBit[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};

using Clock = std::chrono::steady_clock;

int DotLeft(int dx) { return dx * kRasterWidth / kDotCols; }
int DotTop(int dy) { return dy * kRasterHeight / kDotRows; }

bool DotLit(const Raster& r, int dx, int dy) {
  for (int y = DotTop(dy); y < DotTop(dy + 1); ++y)
    for (int x = DotLeft(dx); x < DotLeft(dx + 1); ++x)
      if (r.pixels[y][x]) return true;
  return false;
}

struct TerminalView : RasterView {
  WINDOW* win = nullptr;
  PixelRect pending;  // raster pixels not yet in the window's cells
  Clock::time_point lastPaint{}, lastFull{};

  ~TerminalView() override {
    if (win) delwin(win);
  }

  static bool CursesRunning() { return stdscr != nullptr && !isendwin(); }

  bool Show() override {
    if (!CursesRunning()) return false;
    if (!win) win = newwin(kRows, kCols, 0, 0);
    if (!win) return false;
    leaveok(win, TRUE);
    werase(win);
    pending = {0, 0, kRasterWidth - 1, kRasterHeight - 1};
    Paint(true);
    return true;
  }

  void Hide() override {
    if (!win) return;
    delwin(win);
    win = nullptr;
    if (!CursesRunning()) return;
    touchwin(stdscr);
    wnoutrefresh(stdscr);
    doupdate();
  }

  void Changed() override {
    {
      std::lock_guard<std::mutex> hold(RasterLock());
      pending.Add(TheRaster().TakeDirty());
    }
    if (Clock::now() - lastPaint >= std::chrono::milliseconds(kFrameMs)) Paint(false);
  }

  void Present() override {
    auto now = Clock::now();
    if (!pending.empty() || now - lastFull >= std::chrono::milliseconds(kRefreshMs)) Paint(true);
  }

  void Paint(bool whole) {
    if (!win || !CursesRunning()) return;
    if (!pending.empty()) {
      const Raster& r = TheRaster();
      int c1 = std::max(0, pending.x1 * kDotCols / kRasterWidth / 2);
      int c2 = std::min(kCols - 1, pending.x2 * kDotCols / kRasterWidth / 2);
      int r1 = std::max(0, pending.y1 * kDotRows / kRasterHeight / 4);
      int r2 = std::min(kRows - 1, pending.y2 * kDotRows / kRasterHeight / 4);
      std::lock_guard<std::mutex> hold(RasterLock());
      for (int row = r1; row <= r2; ++row)
        for (int col = c1; col <= c2; ++col) {
          uint8_t bits = 0;
          for (int dx = 0; dx < 2; ++dx)
            for (int dy = 0; dy < 4; ++dy)
              if (DotLit(r, col * 2 + dx, row * 4 + dy)) bits |= kDotBit[dx][dy];
          wchar_t text[2] = {bits ? wchar_t(0x2800 + bits) : L' ', 0};
          cchar_t cc;
          setcchar(&cc, text, A_NORMAL, 0, nullptr);
          mvwadd_wch(win, row, col, &cc);
        }
      pending = {};
    }
    auto now = Clock::now();
    if (whole) {
      touchwin(win);
      lastFull = now;
    }
    wnoutrefresh(win);
    doupdate();
    lastPaint = now;
  }
};

}  // namespace

std::unique_ptr<RasterView> MakeTerminalView() {
  if (!TerminalView::CursesRunning()) return nullptr;
  return std::make_unique<TerminalView>();
}
