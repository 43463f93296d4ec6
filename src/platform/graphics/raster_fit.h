// The raster fitted into a window of any size: at a whole scale where the window is as
// large as the raster or larger, else shrunk, its shape kept, with a pixel lit wherever
// any pixel under it is, so that thin lines stay in the picture.
#pragma once
#include <cstdint>

#include "platform/graphics/raster.h"

struct PictureSize {
  int width = 0, height = 0;
};

// The size the raster shows at in a window of windowWidth x windowHeight pixels.
PictureSize FitRaster(int windowWidth, int windowHeight);

// The raster shrunk to width x height (at most the raster's own size; its own size copies
// it): out gets width * height pixels, row by row, ink where lit and paper elsewhere.
void ShrinkRaster(const Raster& raster, int width, int height, uint32_t ink, uint32_t paper,
                  uint32_t* out);
