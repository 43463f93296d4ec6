/*
 * Works out how large the raster appears in a window, then reduces its pixels to a smaller picture
 * in the caller's buffer; the raster itself is only read.
 */
#include "platform/graphics/raster_fit.h"

#include <algorithm>
#include <cstddef>

PictureSize FitRaster(int windowWidth, int windowHeight) {
  if (windowWidth >= kRasterWidth && windowHeight >= kRasterHeight) {
    int scale = std::min(windowWidth / kRasterWidth, windowHeight / kRasterHeight);
    return {kRasterWidth * scale, kRasterHeight * scale};
  }
  // Cross-multiplied to compare the two shapes without fractions: 800 x 600 gives 624000 against
  // 614400, so the height is the limit and the picture is 787 x 600.
  if (windowWidth * kRasterHeight < windowHeight * kRasterWidth)
    return {windowWidth, std::max(1, windowWidth * kRasterHeight / kRasterWidth)};
  return {std::max(1, windowHeight * kRasterWidth / kRasterHeight), windowHeight};
}

void ShrinkRaster(const Raster& raster, int width, int height, uint32_t ink, uint32_t paper,
                  uint32_t* out) {
  // With neither side above the raster's, out is packed by the clamped width.
  width = std::clamp(width, 1, kRasterWidth);
  height = std::clamp(height, 1, kRasterHeight);
  for (int y = 0; y < height; ++y) {
    // The raster's rows and columns [from, to) under this pixel; never none.
    int y1 = y * kRasterHeight / height, y2 = std::max(y1 + 1, (y + 1) * kRasterHeight / height);
    for (int x = 0; x < width; ++x) {
      int x1 = x * kRasterWidth / width, x2 = std::max(x1 + 1, (x + 1) * kRasterWidth / width);
      bool lit = false;
      for (int sy = y1; sy < y2 && !lit; ++sy)
        for (int sx = x1; sx < x2 && !lit; ++sx) lit = raster.pixels[sy][sx] != 0;
      out[size_t(y) * width + x] = lit ? ink : paper;
    }
  }
}
