// The picture of the vector-graphics mode as a 1024 x 780 raster in memory, one byte a pixel
// (0 dark, 1 lit), row 0 at the top. Every display view (window, braille cells in the
// terminal, PNG file) shows this raster; drawing never touches a display directly.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int kRasterWidth = 1024;
constexpr int kRasterHeight = 780;

// A rectangle of pixels, inclusive corners.
struct PixelRect {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool empty() const { return x2 < x1 || y2 < y1; }
  void Add(int x, int y);
  void Add(const PixelRect& r);
};

struct Raster {
  uint8_t pixels[kRasterHeight][kRasterWidth];
  // Bumped on every change; views compare it with what they showed last.
  uint64_t generation = 0;
  // The pixels changed since a view last took them (TakeDirty).
  PixelRect dirty;

  void Clear();
  bool Lit(int x, int y) const {
    return x >= 0 && y >= 0 && x < kRasterWidth && y < kRasterHeight && pixels[y][x];
  }
  // Pixels outside the raster are dropped: coordinates from the host are not checked.
  void Plot(int x, int y, uint8_t value);
  void Line(int x1, int y1, int x2, int y2);
  PixelRect TakeDirty();
};

// Saves the raster as an 8-bit grey PNG (lit pixels white on black). false: not written
// (error text in error).
bool SaveRasterPng(const Raster& raster, const std::string& path, std::string& error);
