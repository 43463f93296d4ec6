// The picture in a window smaller or larger than the raster.
#include "platform/graphics/raster_fit.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kInk = 0xFFFFFFFF, kPaper = 0xFF000000;

std::unique_ptr<Raster> EmptyRaster() {
  // On the heap because the pixel array takes about 800 kB, one byte for each of 1024 x 780
  // pixels.
  auto r = std::make_unique<Raster>();
  r->Clear();
  return r;
}

std::vector<uint32_t> Shrunk(const Raster& r, int w, int h) {
  // The fill value is neither ink nor paper, so a pixel that ShrinkRaster leaves unwritten shows
  // up in the comparisons.
  std::vector<uint32_t> out(size_t(w) * h, 0x12345678);
  ShrinkRaster(r, w, h, kInk, kPaper, out.data());
  return out;
}

TEST(RasterFit, WholeScalesInLargeWindowsAndTheShapeKeptInSmallOnes) {
  struct Case {
    int windowW, windowH, width, height;
  } cases[] = {
      {1024, 780, 1024, 780},   {1100, 900, 1024, 780},  {2048, 1560, 2048, 1560},
      {3100, 1600, 2048, 1560}, {3100, 1559, 1024, 780}, {800, 780, 800, 609},
      {1024, 500, 656, 500},    {640, 480, 630, 480},    {1, 1, 1, 1},
      {2, 2000, 2, 1},          {2000, 2, 2, 2},
  };
  // Windows that hold the raster get the largest whole multiple that fits both ways: 3100 x 1600
  // allows 3 across but 2 down, so 2048 x 1560. In smaller ones the scaled side is rounded down,
  // as 800 * 780 / 1024 = 609.4 gives 609, but no side goes below 1.
  for (const Case& c : cases) {
    PictureSize s = FitRaster(c.windowW, c.windowH);
    EXPECT_EQ(s.width, c.width) << c.windowW << "x" << c.windowH;
    EXPECT_EQ(s.height, c.height) << c.windowW << "x" << c.windowH;
    EXPECT_LE(s.width, c.windowW);
    EXPECT_LE(s.height, c.windowH);
  }
}

TEST(RasterFit, AtTheRastersOwnSizeEveryPixelIsCopied) {
  auto r = EmptyRaster();
  std::mt19937 random(7);
  for (int i = 0; i < 5000; ++i)
    r->Plot(int(random() % kRasterWidth), int(random() % kRasterHeight), 1);
  std::vector<uint32_t> out = Shrunk(*r, kRasterWidth, kRasterHeight);
  for (int y = 0; y < kRasterHeight; ++y)
    for (int x = 0; x < kRasterWidth; ++x)
      ASSERT_EQ(out[size_t(y) * kRasterWidth + x], r->pixels[y][x] ? kInk : kPaper)
          << x << "," << y;
}

TEST(RasterFit, ThinLinesAndLonePixelsStayWhenShrunk) {
  auto r = EmptyRaster();
  r->Line(0, 0, kRasterWidth / 2, kRasterHeight - 1);                 // a slant, clear of the edge
  r->Line(kRasterWidth - 1, 0, kRasterWidth - 1, kRasterHeight - 1);  // the right edge
  r->Plot(517, 389, 1);
  // One exact halving, then two uneven ratios where raster pixels do not divide evenly among the
  // output pixels.
  for (PictureSize s : {PictureSize{512, 390}, PictureSize{300, 228}, PictureSize{37, 29}}) {
    std::vector<uint32_t> out = Shrunk(*r, s.width, s.height);
    auto at = [&](int x, int y) { return out[size_t(y) * s.width + x]; };
    for (int y = 0; y < s.height; ++y) {
      EXPECT_EQ(at(s.width - 1, y), kInk) << "right edge, row " << y << " at " << s.width;
      int lit = 0;
      // The last column is left out, since the right edge line lights it in every row and would
      // hide a gap in the slant.
      for (int x = 0; x < s.width - 1; ++x) lit += at(x, y) == kInk;
      EXPECT_GE(lit, 1) << "the slant has a gap in row " << y << " at " << s.width;
    }
    // The lone pixel's place is scaled and rounded down: at 300 x 228 it is expected at (151,
    // 113).
    EXPECT_EQ(at(517 * s.width / kRasterWidth, 389 * s.height / kRasterHeight), kInk) << s.width;
  }
  // Everything lit in a single pixel; nothing in a dark raster.
  EXPECT_EQ(Shrunk(*r, 1, 1), std::vector<uint32_t>{kInk});
  auto dark = EmptyRaster();
  for (uint32_t p : Shrunk(*dark, 100, 76)) ASSERT_EQ(p, kPaper);
}

}  // namespace
