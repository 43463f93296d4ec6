/*
 * Holds the pixel operations of the picture and writes it to a PNG file. Every change passes
 * through Plot or Clear, which also widen the dirty rectangle and raise the generation counter. A
 * consumer can thus see from the counter that something changed and fetch the area with TakeDirty.
 */
#include "platform/graphics/raster.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef ZANTO_HAVE_PNG
#include <png.h>
#endif

void PixelRect::Add(int x, int y) {
  // The first point makes a rectangle of one pixel; the corners are inclusive.
  if (empty()) {
    x1 = x2 = x;
    y1 = y2 = y;
    return;
  }
  x1 = std::min(x1, x);
  y1 = std::min(y1, y);
  x2 = std::max(x2, x);
  y2 = std::max(y2, y);
}

void PixelRect::Add(const PixelRect& r) {
  // The corners of an empty rectangle are no real points and would stretch this one.
  if (r.empty()) return;
  Add(r.x1, r.y1);
  Add(r.x2, r.y2);
}

// Marks the whole picture as changed, even when it was blank already.
void Raster::Clear() {
  std::memset(pixels, 0, sizeof pixels);
  dirty = {0, 0, kRasterWidth - 1, kRasterHeight - 1};
  ++generation;
}

void Raster::Plot(int x, int y, uint8_t value) {
  if (x < 0 || y < 0 || x >= kRasterWidth || y >= kRasterHeight) return;
  // Rewriting the same value leaves the dirty area and the generation alone, which spares the
  // views needless work.
  if (pixels[y][x] == value) return;
  pixels[y][x] = value;
  dirty.Add(x, y);
  ++generation;
}

void Raster::Line(int x1, int y1, int x2, int y2) {
  // Bresenham over 64-bit steps: the end points may lie far outside the raster.
  int64_t dx = std::llabs(int64_t(x2) - x1), dy = -std::llabs(int64_t(y2) - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  // dy is kept negative, so one error term steers both axes. From (0,0) to (2,1) err starts at 2 -
  // 1 = 1 and the pixels are (0,0), (1,1) and (2,1).
  int64_t err = dx + dy;
  int64_t x = x1, y = y1;
  for (;;) {
    Plot(int(x), int(y), 1);
    if (x == x2 && y == y2) break;
    int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// Hands over the area and empties it, so each change is reported to one caller.
PixelRect Raster::TakeDirty() {
  PixelRect r = dirty;
  dirty = {};
  return r;
}

bool SaveRasterPng(const Raster& raster, const std::string& path, std::string& error) {
#ifdef ZANTO_HAVE_PNG
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<uint8_t> row(kRasterWidth);  // before setjmp: a longjmp must not skip its end
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports a later write error by jumping back here, so this branch also cleans up after
  // failures in the calls below.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(f);
    error = path + ": PNG could not be written";
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, kRasterWidth, kRasterHeight, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kRasterHeight; ++y) {
    // Lit pixels become white on black in 8-bit grey.
    for (int x = 0; x < kRasterWidth; ++x) row[x] = raster.pixels[y][x] ? 255 : 0;
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the buffered rest, so a full disk may show up no earlier than here.
  if (std::fclose(f) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
#else
  error = "built without libpng";
  return false;
#endif
}
