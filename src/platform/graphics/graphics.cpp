/*
 * Keeps one shared raster and draws lines, text and images into it, while an optional view shows
 * the result. Opening picks the view and wraps the global frontend, so that the program's ordinary
 * key reads and waits also serve the view; leaving undoes the wrapping but keeps view and raster
 * for a later return. Drawing goes through Draw, which changes the raster under its lock and then
 * tells the view. The current point, the mouse range and the state of the view live in one Library
 * object.
 */
#include "platform/graphics/graphics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/frontend.h"
#include "platform/graphics/glyphs.h"
#include "platform/graphics/view.h"

namespace {

Raster raster;
// Guards raster. It is not recursive: code that runs inside Draw must not lock it again.
std::mutex rasterLock;

struct Library {
  // none means closed. In the memory view kind is set while view stays null, so an open display is
  // recognised by kind and not by view.
  GraphicsView kind = GraphicsView::none;
  std::unique_ptr<RasterView> view;  // nullptr for the memory view
  bool showing = false;
  int curX = 0, curY = 0;
  // Inclusive limits applied when the mouse is read; each minimum must not exceed its maximum.
  int mouseXMin = 0, mouseXMax = kRasterWidth - 1, mouseYMin = 0, mouseYMax = kRasterHeight - 1;
};
Library lib;

// While a view shows, the frontend in use is wrapped: keys typed into the view join the
// keyboard, and every wait of the program first shows what is pending in the view.
struct ViewFrontend : Frontend {
  // The frontend that was active before the wrapping; it is not owned here. WrapFrontend sets it
  // before the wrapper comes into use.
  Frontend* inner = nullptr;
  bool Open() override { return inner->Open(); }
  void Close() override { inner->Close(); }
  // Asking the view takes the key out of it, so the key is parked in pendingKey until ReadKey
  // fetches it. View keys go before those of the inner frontend.
  bool KeyWaiting() override { return pendingKey != 0 || TakeViewKey() || inner->KeyWaiting(); }
  uint16_t ReadKey() override {
    for (;;) {
      if (pendingKey != 0 || TakeViewKey()) {
        uint16_t k = pendingKey;
        pendingKey = 0;
        return k;
      }
      if (inner->KeyWaiting()) return inner->ReadKey();
      // A wait may end without a key, hence the loop; the second is an upper bound after which
      // both sources are asked again.
      WaitForEvent(1000);
    }
  }
  void Present(bool force) override {
    inner->Present(force);
    if (lib.view) lib.view->Present();
  }
  void WaitForEvent(int ms) override {
    if (lib.view) lib.view->Present();
    // A key already typed into the view ends the wait at once; the inner frontend knows nothing of
    // it and would sleep on.
    if (pendingKey != 0 || TakeViewKey()) return;
    inner->WaitForEvent(ms);
  }
  void Bell() override { inner->Bell(); }
  void Tone(int hz, int ms) override { inner->Tone(hz, ms); }

  uint16_t pendingKey = 0;
  bool TakeViewKey() {
    // Does not ask while a key is parked, since the new one would overwrite it. 0 stands for no
    // key.
    if (pendingKey == 0 && lib.view) lib.view->TakeKey(pendingKey);
    return pendingKey != 0;
  }
};
ViewFrontend viewFrontend;

void WrapFrontend() {
  // Wrapping the wrapper would make inner point to itself, and each forwarded call would recurse
  // without end. The memory view has no keys to offer and is not wrapped.
  if (!lib.view || !frontend || frontend == &viewFrontend) return;
  viewFrontend.inner = frontend;
  frontend = &viewFrontend;
}

void UnwrapFrontend() {
  if (frontend == &viewFrontend) frontend = viewFrontend.inner;
}

// Drawing happens under the raster lock; the view hears of it afterwards.
template <class F>
void Draw(F&& f) {
  // The generation counter tells whether f changed a pixel at all: redrawing what is already lit
  // does not disturb the view. Changed is called after the lock is released, so a view may take
  // RasterLock there without a deadlock.
  uint64_t before;
  {
    std::lock_guard<std::mutex> hold(rasterLock);
    before = raster.generation;
    f();
  }
  if (raster.generation != before && lib.view) lib.view->Changed();
}

void ClearPicture() {
  Draw([] { raster.Clear(); });
  lib.curX = lib.curY = 0;
}

// The view that $ZANTO_GRAPHICS asks for; nothing when it names none of them.
std::optional<GraphicsView> AskedView() {
  // Unset, empty and unknown values give nullopt, which leaves the choice to detection; "none" is
  // an answer of its own and forbids opening.
  const char* v = std::getenv("ZANTO_GRAPHICS");
  std::string_view s = v ? v : "";
  if (s == "window") return GraphicsView::window;
  if (s == "terminal") return GraphicsView::terminal;
  if (s == "memory") return GraphicsView::memory;
  if (s == "none") return GraphicsView::none;
  return std::nullopt;
}

bool Set(const char* name) {
  const char* v = std::getenv(name);
  // A variable that is set but empty counts as not set.
  return v && *v;
}

std::unique_ptr<RasterView> (*frontendWindow)() = nullptr;

bool TryView(GraphicsView kind, std::unique_ptr<RasterView> (*make)()) {
  // A null maker or a maker that returns null means that this kind cannot be had; the state in lib
  // is then untouched.
  std::unique_ptr<RasterView> v = make ? make() : nullptr;
  if (!v) return false;
  lib.view = std::move(v);
  lib.kind = kind;
  {
    // Cleared before Show, so that the view does not start with an old picture.
    std::lock_guard<std::mutex> hold(rasterLock);
    raster.Clear();
  }
  // A view that cannot show itself is destroyed and the display counts as closed again, so the
  // caller can try the next kind.
  if (!lib.view->Show()) {
    lib.view.reset();
    lib.kind = GraphicsView::none;
    return false;
  }
  return true;
}

// A window: the frontend's own when it has one, else one beside the text terminal.
bool TryWindow() {
  // The frontend's own window needs no display variable; the separate one is tried when either
  // variable is set.
  return TryView(GraphicsView::window, frontendWindow) ||
         ((Set("DISPLAY") || Set("WAYLAND_DISPLAY")) &&
          TryView(GraphicsView::window, MakeWindowView));
}

// Low byte first, as GraphicsGetImage writes it: 2Ch 01h is 300.
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

}  // namespace

std::mutex& RasterLock() { return rasterLock; }
Raster& TheRaster() { return raster; }

void UseFrontendWindow(std::unique_ptr<RasterView> (*make)()) { frontendWindow = make; }

// An open display is only entered again, without a new detection. Otherwise detection tries a
// window, then the terminal, and falls back to memory; a view asked for by name has no fallback.
bool GraphicsOpen() {
  if (lib.kind != GraphicsView::none) {
    GraphicsReenter();
    return true;
  }
  const std::optional<GraphicsView> asked = AskedView();
  bool opened = false;
  if (!asked)
    opened = TryWindow() || TryView(GraphicsView::terminal, MakeTerminalView);
  else if (*asked == GraphicsView::none)
    return false;
  else if (*asked == GraphicsView::window)
    opened = TryWindow();
  else if (*asked == GraphicsView::terminal)
    opened = TryView(GraphicsView::terminal, MakeTerminalView);
  if (!opened && asked && *asked != GraphicsView::memory) return false;
  // Reached when memory was asked for, or when nothing was asked for and no view could be had.
  if (!opened) lib.kind = GraphicsView::memory;
  ClearPicture();
  lib.showing = true;
  WrapFrontend();
  return true;
}

void GraphicsReenter() {
  if (lib.kind == GraphicsView::none) return;
  // Cleared before the view shows it again: the last visit's picture must not flash up.
  ClearPicture();
  // Show is called just when the view is hidden; re-entering while it shows only clears the
  // picture.
  if (lib.view && !lib.showing && !lib.view->Show()) {
    // The view went away (say the terminal frontend ended): the picture stays in memory.
    lib.view.reset();
    lib.kind = GraphicsView::memory;
  }
  lib.showing = true;
  WrapFrontend();
}

// Does nothing when text mode is already on. kind and view are kept, which lets GraphicsReenter
// return to the same view.
void GraphicsLeave() {
  if (!lib.showing) return;
  lib.showing = false;
  UnwrapFrontend();
  if (lib.view) lib.view->Hide();
}

void GraphicsReset() {
  // Must come first: it takes the wrapper off the frontend and hides the view while lib still
  // knows both. The maker registered by UseFrontendWindow is outside lib and survives.
  GraphicsLeave();
  lib.view.reset();
  lib = Library{};
  std::lock_guard<std::mutex> hold(rasterLock);
  raster.Clear();
}

bool GraphicsShowing() { return lib.showing; }
GraphicsView GraphicsViewInUse() { return lib.kind; }

int GraphicsMaxX() { return kRasterWidth - 1; }
int GraphicsMaxY() { return kRasterHeight - 1; }

void GraphicsMoveTo(int x, int y) {
  lib.curX = x;
  lib.curY = y;
}

// Both end points are drawn, so consecutive calls join without a gap. Points may lie outside the
// picture, as Plot drops such pixels.
void GraphicsLineTo(int x, int y) {
  Draw([&] { raster.Line(lib.curX, lib.curY, x, y); });
  lib.curX = x;
  lib.curY = y;
}

void GraphicsOutText(const ShortStr& text) {
  Draw([&] {
    // With the current point at y = 100 the 22 rows of a cell are 79 to 100. Just the ink is
    // plotted, so the picture shows through between the strokes.
    int left = lib.curX, top = lib.curY - kGlyphHeight + 1;
    for (int i = 1; i <= text.size(); ++i, left += kGlyphWidth) {
      const uint8_t* cell = GlyphCell(text[i]);
      for (int y = 0; y < kGlyphHeight; ++y)
        for (int x = 0; x < kGlyphWidth; ++x)
          if (cell[y * kGlyphWidth + x]) raster.Plot(left + x, top + y, 1);
    }
  });
}

int GraphicsTextWidth(const ShortStr& text) { return text.size() * kGlyphWidth; }
int GraphicsTextHeight(const ShortStr& text) { return kGlyphHeight; }

size_t GraphicsImageSize(int x1, int y1, int x2, int y2) {
  int w = std::abs(x2 - x1) + 1, h = std::abs(y2 - y1) + 1;
  // Four bytes for width and height, then one byte per pixel: corners (0,0) and (9,4) need 4 + 10
  // * 5 = 54.
  return 4 + size_t(w) * size_t(h);
}

// The corners may come in either order. The buffer must hold GraphicsImageSize bytes for the same
// corners; the pixels follow row by row from the top.
void GraphicsGetImage(int x1, int y1, int x2, int y2, uint8_t* buffer) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  int w = x2 - x1 + 1, h = y2 - y1 + 1;
  buffer[0] = uint8_t(w), buffer[1] = uint8_t(w >> 8);
  buffer[2] = uint8_t(h), buffer[3] = uint8_t(h >> 8);
  std::lock_guard<std::mutex> hold(rasterLock);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) buffer[4 + y * w + x] = raster.Lit(x1 + x, y1 + y) ? 1 : 0;
}

void GraphicsPutImage(int x0, int y0, const uint8_t* buffer, PutMode mode) {
  int w = Read16(buffer), h = Read16(buffer + 2);
  Draw([&] {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t v = uint8_t(buffer[4 + y * w + x] & 1);
        // Putting the same image twice at the same place restores what was there, which suits a
        // moving cursor.
        if (mode == PutMode::exclusiveOr) v = uint8_t(v ^ (raster.Lit(x0 + x, y0 + y) ? 1 : 0));
        raster.Plot(x0 + x, y0 + y, v);
      }
  });
}

// Widens the range to the whole picture even when there is no mouse.
bool GraphicsMouseReset() {
  lib.mouseXMin = 0, lib.mouseXMax = kRasterWidth - 1;
  lib.mouseYMin = 0, lib.mouseYMax = kRasterHeight - 1;
  return lib.view && lib.view->HasMouse();
}

void GraphicsMouseRange(int xMin, int xMax, int yMin, int yMax) {
  // Sorted here because std::clamp needs the lower limit first.
  lib.mouseXMin = std::min(xMin, xMax), lib.mouseXMax = std::max(xMin, xMax);
  lib.mouseYMin = std::min(yMin, yMax), lib.mouseYMax = std::max(yMin, yMax);
}

void GraphicsMouseRead(int& x, int& y, int& buttons) {
  // Without a view the position is (0,0) moved into the range: with a minimum x of 100, x reads
  // 100.
  x = y = buttons = 0;
  if (lib.view) lib.view->ReadMouse(x, y, buttons);
  x = std::clamp(x, lib.mouseXMin, lib.mouseXMax);
  y = std::clamp(y, lib.mouseYMin, lib.mouseYMax);
}

void GraphicsMouseSet(int x, int y) {
  if (lib.view) lib.view->WarpMouse(x, y);
}

void GraphicsPresent() {
  // While hidden, the view must not draw over the text screen.
  if (lib.view && lib.showing) lib.view->Present();
}

const Raster& GraphicsRaster() { return raster; }

bool GraphicsSavePng(const char* path, std::string& error) {
  // Held for the whole encoding, so that the file shows one consistent picture.
  std::lock_guard<std::mutex> hold(rasterLock);
  return SaveRasterPng(raster, path, error);
}
