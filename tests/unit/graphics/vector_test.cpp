#include <vector>

#include "graphics_fixture.h"
#include "platform/graphics/glyphs.h"

namespace {

const std::string kGs = "\x1D", kUs = "\x1F", kEsc = "\x1B";

TEST_F(GraphicsTest, ScaleAndCharacterCellComeFromTheDisplay) {
  Start();
  EXPECT_TRUE(graphicsMode);
  EXPECT_TRUE(vectorState.graphicsOn);
  EXPECT_EQ(vectorState.scaleX, 1023u * 65536 / 1024);
  EXPECT_EQ(vectorState.scaleY, 779u * 65536 / 780);
  EXPECT_EQ(vectorState.maxYPixel, 779);
  // A 14 x 22 pixel cell on 1024 x 780 pixels is 14 x 22 vector units.
  EXPECT_EQ(vectorState.charWidthTek, 14);
  EXPECT_EQ(vectorState.charHeightTek, 22);
  EXPECT_EQ(LitCount(), 0);
}

TEST_F(GraphicsTest, TekAndScreenPointsConvertBothWays) {
  Start();
  struct Case {
    TekPoint tek;
    PixelPoint pixel;
  } cases[] = {{{0, 0}, {0, 779}},
               {{1023, 779}, {1022, 2}},
               {{512, 390}, {511, 390}},
               {{32, 0}, {31, 779}},
               {{0, 750}, {0, 30}}};
  for (const Case& c : cases) {
    PixelPoint p = TekToScreen(c.tek);
    EXPECT_EQ(p.x, c.pixel.x) << c.tek.x;
    EXPECT_EQ(p.y, c.pixel.y) << c.tek.y;
  }
  for (int x = 0; x < 1024; x += 37)
    for (int y = 0; y < 780; y += 41) {
      TekPoint back = ScreenToTek(TekToScreen({int16_t(x), int16_t(y)}));
      EXPECT_NEAR(back.x, x, 1);
      EXPECT_NEAR(back.y, y, 1);
    }
}

TEST_F(GraphicsTest, FirstAddressMovesTheSecondDrawsALine) {
  Start();
  EXPECT_EQ(Feed(kGs + "\x20\x60\x20\x40" + "\x20\x60\x21\x40"), std::string(9, '\0'));
  // (0, 0) to (32, 0): the bottom row from pixel 0 to pixel 31, and nothing else.
  EXPECT_EQ(LitCount(0, 779, 31, 779), 32);
  EXPECT_EQ(LitCount(), 32);
}

TEST_F(GraphicsTest, AddressForms) {
  struct Case {
    const char* name;
    std::string bytes;
    int x1, y1, x2, y2;  // the line that must be drawn (pixels), all of it
  } cases[] = {
      // a lone LoX: from the last point to the new x on the same y
      {"lone LoX", kGs + "\x20\x60\x20\x40" + "\x50", 0, 779, 15, 779},
      // HiY then LoX, without LoY, is a complete address: y changes, LoY is kept
      {"HiY LoX", kGs + "\x20\x60\x20\x40" + "\x21\x40", 0, 779, 0, 748},
      // LoY LoX after a full address: only low bytes change
      {"LoY LoX", kGs + "\x20\x60\x20\x40" + "\x6A\x40", 0, 779, 0, 770},
      // the extra byte of a 4014: a second LoY in a row replaces the first
      {"extra", kGs + "\x20\x60\x20\x40" + "\x61\x6A\x40", 0, 779, 0, 770},
      // HiX after LoY
      {"LoY HiX LoX", kGs + "\x20\x60\x20\x40" + "\x60\x21\x40", 0, 779, 31, 779},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphicsReset();
    ResetVectorGraphics();
    Start();
    Feed(c.bytes);
    int expected = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)) + 1;
    EXPECT_EQ(LitCount(std::min(c.x1, c.x2), std::min(c.y1, c.y2), std::max(c.x1, c.x2),
                       std::max(c.y1, c.y2)),
              expected);
    EXPECT_EQ(LitCount(), expected);
  }
}

TEST_F(GraphicsTest, HiByteAfterHiYDrawsAStarAndChangesNothingElse) {
  Start();
  Feed(kGs + "\x2C\x60\x30\x40");  // moves to (512, 384)
  PixelPoint beam = vectorState.beam;
  VectorState before = vectorState;
  Feed("\x2C\x2C");  // HiY, then a second Hi byte
  EXPECT_GT(LitCount(beam.x, beam.y - kGlyphHeight + 1, beam.x + kGlyphWidth - 1, beam.y), 3);
  EXPECT_EQ(LitCount(),
            LitCount(beam.x, beam.y - kGlyphHeight + 1, beam.x + kGlyphWidth - 1, beam.y));
  EXPECT_EQ(vectorState.beam.x, before.beam.x);
  EXPECT_EQ(vectorState.expectTag, 8);  // still waiting for the rest of the address
  // The address goes on from the first HiY.
  Feed("\x60\x30\x40");
  EXPECT_EQ(vectorState.beam.x, beam.x);
  EXPECT_EQ(vectorState.beam.y, beam.y);
}

TEST_F(GraphicsTest, PositionReportOfAFreshGraphicsMode) {
  Start();
  Feed(kGs + kUs + kEsc + "\x05");
  EXPECT_EQ(Replies(), std::string("=\x20\x20\x37\x2E\r"));
  EXPECT_FALSE(vectorState.vectorMode);
}

TEST_F(GraphicsTest, PositionReportInVectorModeNamesTheAddress) {
  Start();
  Feed(kGs + "\x2C\x60\x30\x40" + kEsc + "\x05");  // (512, 384)
  EXPECT_EQ(Replies(), std::string("=\x30\x20\x2C\x20\r"));
  EXPECT_EQ(vectorState.alphaPos.x, 512);
  EXPECT_EQ(vectorState.alphaPos.y, 384);
}

TEST_F(GraphicsTest, AlphaCursorMovesByTheCell) {
  StartAlpha();
  struct Case {
    std::string bytes;
    int x, y;
  } cases[] = {
      {"", 0, 750},     {"AB", 28, 750},  {" \t", 28, 750},         {"\b", -14, 750},
      {"\r\n", 0, 728}, {"\x0B", 0, 728}, {"\x0E\x0F\x01", 0, 750}, {kEsc + "\x0C", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    vectorState.alphaPos = {0, 750};
    vectorState.escPending = 0;
    Feed(c.bytes);
    EXPECT_EQ(vectorState.alphaPos.x, c.x);
    EXPECT_EQ(vectorState.alphaPos.y, c.y);
  }
}

TEST_F(GraphicsTest, LineFeedAtTheBottomLineGoesBackToTheTop) {
  StartAlpha();
  vectorState.alphaPos = {100, 10};
  Feed("\n");
  EXPECT_EQ(vectorState.alphaPos.y, 750);
  EXPECT_EQ(vectorState.alphaPos.x, 100);
}

TEST_F(GraphicsTest, AlphaTextIsDrawnBottomLeftWithoutWrap) {
  StartAlpha();
  vectorState.alphaPos = {100, 100};
  EXPECT_EQ(Feed("HI"), "HI");  // text is left for the capture file
  PixelPoint at = TekToScreen({100, 100});
  int top = at.y - kGlyphHeight + 1;
  EXPECT_GT(LitCount(at.x, top, at.x + kGlyphWidth - 1, at.y), 5);
  EXPECT_GT(LitCount(at.x + kGlyphWidth, top, at.x + 2 * kGlyphWidth - 1, at.y), 5);
  EXPECT_EQ(LitCount(), LitCount(at.x, top, at.x + 2 * kGlyphWidth - 1, at.y));
  // No wrap at the right edge: the cursor runs on, drawing falls off the picture.
  vectorState.alphaPos = {1020, 300};
  Feed("XYZ");
  EXPECT_EQ(vectorState.alphaPos.x, 1020 + 3 * 14);
}

TEST_F(GraphicsTest, WhatTheDecoderLeavesForTheCaptureFile) {
  StartAlpha();
  // Alpha mode: text and most controls stay, ESC and its FF go; vector bytes all go.
  EXPECT_EQ(Feed("a\r\n\a"), "a\r\n\a");
  EXPECT_EQ(Feed(kEsc + "\x0C"), std::string(2, '\0'));
  vectorState.escPending = 0;
  EXPECT_EQ(Feed("\x0C"), "\x0C");
  EXPECT_EQ(Feed(kGs + "\x20\x60\x20\x40\r" + kEsc + "\x0C"), std::string(8, '\0'));
  EXPECT_TRUE(vectorState.escPending);  // ESC FF in vector mode keeps it
  EXPECT_EQ(Feed(kUs + "x"), std::string("\0x", 2));
}

TEST_F(GraphicsTest, GsInAlphaModeStartsVectorsFromTheAlphaCursor) {
  Start();
  vectorState.alphaPos = {64, 64};
  Feed(kGs + "\x40");  // a lone LoX after GS only moves
  EXPECT_EQ(LitCount(), 0);
  Feed("\x41");  // x 65
  PixelPoint from = TekToScreen({0, 64}), to = TekToScreen({1, 64});
  EXPECT_EQ(LitCount(), to.x - from.x + 1);
}

TEST_F(GraphicsTest, PictureAccumulatesUntilGraphicsModeIsEnteredAgain) {
  Start();
  Feed(kGs + "\x20\x60\x20\x40\x20\x60\x21\x40" + kEsc + "\x0C");
  EXPECT_EQ(LitCount(), 32);  // ESC FF does not clear
  Feed(kGs + "\x20\x60\x20\x40\x20\x61\x20\x40");
  EXPECT_EQ(LitCount(), 32);  // (0, 0) to (0, 1) falls on the pixel already lit
  LeaveGraphics();
  EXPECT_FALSE(graphicsMode);
  EXPECT_FALSE(GraphicsShowing());
  Start();
  EXPECT_EQ(LitCount(), 0);
  EXPECT_EQ(vectorState.alphaPos.x, 0);  // the decoder's state was kept
}

TEST_F(GraphicsTest, ADisplayThatCannotOpenDrawsNothingAndIsTriedAgain) {
  setenv("ZANTO_GRAPHICS", "none", 1);
  Start();
  EXPECT_TRUE(graphicsMode);
  EXPECT_FALSE(vectorState.graphicsOn);
  uint8_t b = 0x1D, failed = 0;
  VectorDecode(b, failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(b, 0x1D);
  Feed("text" + kGs + "\x20\x60\x20\x40\x20\x60\x21\x40");
  EXPECT_EQ(LitCount(), 0);
  // The next GS opens it when it can be had.
  setenv("ZANTO_GRAPHICS", "memory", 1);
  b = 0x1D;
  VectorDecode(b, failed);
  EXPECT_FALSE(failed);
  EXPECT_TRUE(vectorState.graphicsOn);
  LeaveGraphics();
  EXPECT_FALSE(graphicsMode);
}

TEST_F(GraphicsTest, BellIsAToneInAlphaMode) {
  struct ToneFrontend : HeadlessFrontend {
    int hz = 0, ms = 0;
    void Tone(int h, int m) override { hz = h, ms = m; }
  } tones;
  frontend = &tones;
  StartAlpha();
  EXPECT_EQ(Feed("\a"), "\a");
  EXPECT_EQ(tones.hz, 220);
  EXPECT_EQ(tones.ms, 50);
  frontend = &keyboard;
}

}  // namespace

namespace {

TEST_F(GraphicsTest, ASecondRequestWhileShownFeedsNoGs) {
  Start();
  Feed("\x1D\x20\x60\x20\x40\x20\x60\x21\x40");
  Feed("\x20\x60\x22");  // half an address
  TurnGraphicsOn();      // the host's next GS, as ShowPrintState acts on it
  EXPECT_EQ(LitCount(), 32);
  EXPECT_EQ(vectorState.expectTag, 0x10);  // the address goes on
  Feed("\x40");
  EXPECT_EQ(LitCount(), 64);
  LeaveGraphics();
  LeaveGraphics();  // not in graphics mode: nothing
  EXPECT_FALSE(graphicsShown);
}

}  // namespace
