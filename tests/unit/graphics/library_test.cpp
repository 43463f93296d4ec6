/*
 * Calls the drawing library directly, without the vector decoder, and checks the result by
 * counting lit pixels in the memory raster. The fixture's SetUp selects the memory view and resets
 * the library before GraphicsOpen runs, so each test begins with an open, dark picture. Moves,
 * lines and text share one current point, and pixels pile up within a test, so later counts
 * include what earlier calls drew. The PNG test reads its file back through libpng to compare it
 * with what was drawn.
 */
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics_fixture.h"
#include "platform/graphics/glyphs.h"

namespace {

class LibraryTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so no test draws on a library
    // that did not open.
    ASSERT_TRUE(GraphicsOpen());
  }
};

TEST_F(LibraryTest, OpensTheRasterWhenNoDisplayIsThere) {
  EXPECT_EQ(GraphicsViewInUse(), GraphicsView::memory);
  EXPECT_TRUE(GraphicsShowing());
  EXPECT_EQ(GraphicsMaxX(), 1023);
  EXPECT_EQ(GraphicsMaxY(), 779);
  EXPECT_EQ(GraphicsTextWidth("ab"), 2 * kGlyphWidth);
  EXPECT_EQ(GraphicsTextHeight("ab"), kGlyphHeight);
  EXPECT_FALSE(GraphicsMouseReset());
  GraphicsLeave();
  EXPECT_FALSE(GraphicsShowing());
}

TEST_F(LibraryTest, AskedViewThatCannotBeHadFails) {
  const char* display = std::getenv("DISPLAY");
  // Copied because setenv below may invalidate the pointer from getenv; afterwards the pointer
  // only tells whether the variable was set at all.
  const std::string kept = display ? display : "";
  GraphicsReset();
  // No X server and no curses screen in a unit test.
  for (const char* view : {"window", "terminal", "none"}) {
    // Drops the view and state of the previous round, so that GraphicsOpen has to choose again
    // from the new setting.
    GraphicsReset();
    setenv("ZANTO_GRAPHICS", view, 1);
    if (std::string(view) == "window") setenv("DISPLAY", ":987", 1);
    EXPECT_FALSE(GraphicsOpen()) << view;
    EXPECT_EQ(GraphicsViewInUse(), GraphicsView::none) << view;
  }
  if (display)
    setenv("DISPLAY", kept.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

TEST_F(LibraryTest, ReenterClearsThePicture) {
  GraphicsMoveTo(10, 10);
  GraphicsLineTo(20, 10);
  // Both end points are drawn: columns 10 to 20 make 11 pixels.
  EXPECT_EQ(LitCount(), 11);
  GraphicsLeave();
  EXPECT_EQ(LitCount(), 11);  // the picture stays in memory while text mode shows
  GraphicsReenter();
  EXPECT_EQ(LitCount(), 0);
}

TEST_F(LibraryTest, LinesFarOutsideAreClipped) {
  // The ends are 60000 pixels apart, more than a signed 16-bit difference can hold, yet exactly
  // the 1024 visible pixels of row 390 must light.
  GraphicsMoveTo(-30000, 390);
  GraphicsLineTo(30000, 390);
  EXPECT_EQ(LitCount(0, 390, 1023, 390), 1024);
  EXPECT_EQ(LitCount(), 1024);
  GraphicsMoveTo(0, -5000);
  GraphicsLineTo(0, -1);  // wholly outside: nothing
  EXPECT_EQ(LitCount(), 1024);
}

TEST_F(LibraryTest, TextStandsOnTheCurrentPointAndLeavesItThere) {
  GraphicsMoveTo(100, 200);
  GraphicsOutText("MW");
  EXPECT_GT(LitCount(100, 200 - kGlyphHeight + 1, 100 + 2 * kGlyphWidth - 1, 200), 10);
  EXPECT_EQ(LitCount(), LitCount(100, 200 - kGlyphHeight + 1, 100 + 2 * kGlyphWidth - 1, 200));
  // Had the text moved the current point to its right end, this line would slant and miss (100,
  // 250).
  GraphicsLineTo(100, 300);  // from the point the text was drawn at
  EXPECT_TRUE(Picture().Lit(100, 250));
  // Every printable byte has ink, the Finnish letters too.
  for (int c = 0x21; c <= 0xFE; ++c) {
    const uint8_t* cell = GlyphCell(uint8_t(c));
    int ink = 0;
    for (int i = 0; i < kGlyphWidth * kGlyphHeight; ++i) ink += cell[i];
    EXPECT_GT(ink, 0) << std::hex << c;
  }
}

TEST_F(LibraryTest, ImagesComeBackPlainOrByExclusiveOr) {
  GraphicsMoveTo(0, 0);
  GraphicsLineTo(9, 9);
  std::vector<uint8_t> image(GraphicsImageSize(0, 0, 9, 9));
  // A 4-byte header and then one byte for each of the 10 by 10 pixels.
  EXPECT_EQ(image.size(), 4u + 100u);
  GraphicsGetImage(0, 0, 9, 9, image.data());
  GraphicsPutImage(100, 100, image.data(), PutMode::copy);
  EXPECT_EQ(LitCount(100, 100, 109, 109), 10);
  EXPECT_TRUE(Picture().Lit(105, 105));
  GraphicsPutImage(100, 100, image.data(), PutMode::exclusiveOr);
  EXPECT_EQ(LitCount(100, 100, 109, 109), 0);
  // Drawn twice at a place that overlaps nothing lit, the image cancels itself, leaving only the
  // 10 pixels of the first diagonal.
  GraphicsPutImage(101, 100, image.data(), PutMode::exclusiveOr);
  GraphicsPutImage(101, 100, image.data(), PutMode::exclusiveOr);
  EXPECT_EQ(LitCount(), 10);
  // Partly off the picture: the rest is dropped.
  GraphicsPutImage(1020, 775, image.data(), PutMode::copy);
  // Four columns and five rows fit here. The diagonal lights (1020, 775) to (1023, 778), and its
  // fifth pixel would fall in column 1024.
  EXPECT_EQ(LitCount(1020, 775, 1023, 779), 4);
}

TEST_F(LibraryTest, PngHoldsThePicture) {
  GraphicsMoveTo(0, 0);
  GraphicsLineTo(1023, 0);
  GraphicsMoveTo(5, 779);
  // A line from a point to itself lights that one pixel, which makes the expected total 1024 + 1 =
  // 1025.
  GraphicsLineTo(5, 779);
  std::string path = ::testing::TempDir() + "graphics-test.png", error;
  ASSERT_TRUE(GraphicsSavePng(path.c_str(), error)) << error;

  png_image image{};
  // libpng's simplified reader needs the structure zeroed and its version set before the first
  // call.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr));
  EXPECT_EQ(image.width, 1024u);
  EXPECT_EQ(image.height, 780u);
  int lit = 0;
  for (uint8_t g : grey) lit += g > 128;
  EXPECT_EQ(lit, 1025);
  EXPECT_EQ(grey[0], 255);
  // The buffer holds one byte per pixel, row by row from the top, so (5, 779) is at 779 * 1024 +
  // 5, and index 1024 is the dark first pixel of row 1.
  EXPECT_EQ(grey[779 * 1024 + 5], 255);
  EXPECT_EQ(grey[1024], 0);
  std::remove(path.c_str());

  EXPECT_FALSE(GraphicsSavePng("/nonexistent-dir/x.png", error));
  EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos);
}

}  // namespace

// libdbus keeps a buffer from SDL's video start-up until dbus_shutdown, which nothing calls
// when the start fails: its leak, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
