// What the graphics library needs of a view that shows the raster (window, terminal).
// Internal to src/platform/graphics.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/graphics/raster.h"

struct RasterView {
  virtual ~RasterView() = default;
  // Makes the view show the raster (opening it the first time). false: it cannot.
  virtual bool Show() = 0;
  virtual void Hide() = 0;
  // The raster changed (main thread, after the change, outside the raster lock).
  virtual void Changed() {}
  // The program is about to wait: show what is still pending.
  virtual void Present() {}
  // Keys typed into the view, as BIOS key words.
  virtual bool TakeKey(uint16_t& key) { return false; }
  virtual bool HasMouse() { return false; }
  // Pointer position in raster pixels and button bits (bit 0 left, 1 right, 2 middle).
  virtual void ReadMouse(int& x, int& y, int& buttons) {}
  virtual void WarpMouse(int x, int y) {}
};

// Held by the main thread while it draws and by a view's own thread while it copies.
std::mutex& RasterLock();
Raster& TheRaster();

// A frontend with a window of its own (the sdl frontend) names the view that shows the
// picture in it; the library then takes that one before any other.
void UseFrontendWindow(std::unique_ptr<RasterView> (*make)());

// nullptr when the view cannot be had in this build or on this machine.
std::unique_ptr<RasterView> MakeWindowView();
std::unique_ptr<RasterView> MakeTerminalView();
