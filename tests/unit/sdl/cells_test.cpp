// The cells of the window: glyphs for every CP437 byte, lines that meet across cells, the
// colours, blink and cursor of a painted cell, and the text a selection copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/cell_font.h"
#include "platform/sdl/screen_picture.h"
#include "platform/sdl/selection.h"
#include "platform/video_memory.h"

namespace {

// Weights of the arms as seen at the cell's edges: 0 none, 1 single, 2 double.
struct EdgeArms {
  int up, down, left, right;
};

// Reads which line an edge shows: the runs of ink along the edge, by their positions.
int EdgeWeight(const std::vector<uint8_t>& ink, int w, int h, bool vertical, bool far, int t) {
  int n = vertical ? w : h;  // along the edge
  std::vector<bool> lit(n);
  for (int i = 0; i < n; ++i) {
    int x = vertical ? i : (far ? w - 1 : 0);
    int y = vertical ? (far ? h - 1 : 0) : i;
    lit[i] = ink[y * w + x] != 0;
  }
  int c = (n - t) / 2, runs = 0, count = 0;
  for (int i = 0; i < n; ++i) {
    count += lit[i];
    if (lit[i] && (i == 0 || !lit[i - 1])) ++runs;
  }
  if (runs == 0) return 0;
  if (runs == 1 && count == t && lit[c]) return 1;
  if (runs == 2 && count == 2 * t && lit[c - t] && lit[c + t]) return 2;
  return -1;  // a line of no known shape
}

TEST(LineGlyphs, EveryBoxCharacterMeetsItsNeighboursWithTheRightLines) {
  // The arms of B3h..DAh, as their Unicode names say.
  const EdgeArms arms[] = {
      {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0},
      {2, 2, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0},
      {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1},
      {1, 1, 1, 1}, {1, 1, 0, 2}, {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2},
      {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1},
      {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 2, 0, 1},
      {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},
  };
  for (int scale : {1, 2, 3}) {
    int w = kCellBaseWidth * scale, h = kCellBaseHeight * scale;
    std::vector<uint8_t> ink(size_t(w) * h);
    for (int ch = 0xB3; ch <= 0xDA; ++ch) {
      ASSERT_TRUE(DrawLineGlyph(uint8_t(ch), w, h, scale, ink.data()));
      const EdgeArms& a = arms[ch - 0xB3];
      EXPECT_EQ(EdgeWeight(ink, w, h, true, false, scale), a.up)
          << std::hex << ch << " scale " << scale;
      EXPECT_EQ(EdgeWeight(ink, w, h, true, true, scale), a.down)
          << std::hex << ch << " scale " << scale;
      EXPECT_EQ(EdgeWeight(ink, w, h, false, false, scale), a.left)
          << std::hex << ch << " scale " << scale;
      EXPECT_EQ(EdgeWeight(ink, w, h, false, true, scale), a.right)
          << std::hex << ch << " scale " << scale;
    }
  }
}

TEST(LineGlyphs, DoubleCornersJoinAndSingleLinesCrossOnlyWhereTheyShould) {
  const int w = kCellBaseWidth, h = kCellBaseHeight, t = 1;
  const int cx = (w - t) / 2, cy = (h - t) / 2;
  std::vector<uint8_t> ink(size_t(w) * h);
  auto at = [&](int x, int y) { return ink[y * w + x] != 0; };
  DrawLineGlyph(0xC9, w, h, t, ink.data());  // ╔: the outer rails meet, the inner ones too
  EXPECT_TRUE(at(cx - 1, cy - 1));
  EXPECT_TRUE(at(cx + 1, cy + 1));
  EXPECT_FALSE(at(cx, cy));
  EXPECT_FALSE(at(cx - 1, cy - 2));          // nothing above the corner
  DrawLineGlyph(0xB6, w, h, t, ink.data());  // ╢: the single line stops at the near rail
  EXPECT_TRUE(at(cx - 1, cy));
  EXPECT_FALSE(at(cx, cy));
  DrawLineGlyph(0xD7, w, h, t, ink.data());  // ╫: it crosses both rails
  EXPECT_TRUE(at(cx, cy));
  DrawLineGlyph(0xD1, w, h, t, ink.data());  // ╤: nothing between the rails
  EXPECT_FALSE(at(cx, cy));
  EXPECT_TRUE(at(cx, cy + 2));
}

TEST(LineGlyphs, ShadesAndBlocks) {
  const int w = kCellBaseWidth, h = kCellBaseHeight;
  std::vector<uint8_t> ink(size_t(w) * h);
  auto coverage = [&] {
    int n = 0;
    for (uint8_t v : ink) n += v != 0;
    return n * 100 / (w * h);
  };
  DrawLineGlyph(0xB0, w, h, 1, ink.data());
  EXPECT_NEAR(coverage(), 25, 5);
  DrawLineGlyph(0xB1, w, h, 1, ink.data());
  EXPECT_NEAR(coverage(), 50, 5);
  DrawLineGlyph(0xB2, w, h, 1, ink.data());
  EXPECT_NEAR(coverage(), 75, 5);
  DrawLineGlyph(0xDB, w, h, 1, ink.data());
  EXPECT_EQ(coverage(), 100);
  DrawLineGlyph(0xDC, w, h, 1, ink.data());
  EXPECT_FALSE(ink[0]);
  EXPECT_TRUE(ink[(h - 1) * w]);
  DrawLineGlyph(0xDD, w, h, 1, ink.data());
  EXPECT_TRUE(ink[0]);
  EXPECT_FALSE(ink[w - 1]);
  EXPECT_FALSE(DrawLineGlyph('A', w, h, 1, ink.data()));
}

TEST(CellFont, EveryCp437ByteHasAGlyphOfItsOwn) {
  for (int scale : {1, 2}) {
    CellFont font;
    std::string error;
    ASSERT_TRUE(LoadCellFont(scale, font, error)) << error;
    ASSERT_EQ(font.width, kCellBaseWidth * scale);
    ASSERT_EQ(font.height, kCellBaseHeight * scale);
    const size_t n = size_t(font.width) * font.height;
    std::vector<std::pair<int, std::vector<uint8_t>>> seen;
    for (int ch = 0; ch < 256; ++ch) {
      std::vector<uint8_t> g(font.Glyph(uint8_t(ch)), font.Glyph(uint8_t(ch)) + n);
      bool blank = ch == 0 || ch == 0x20 || ch == 0xFF;
      bool any = false;
      for (uint8_t v : g) any = any || v != 0;
      EXPECT_EQ(any, !blank) << "glyph " << std::hex << ch << " at scale " << scale;
      if (blank) continue;
      // No two are the same, but for the bullet (07h) and the bullet operator (F9h), which
      // the font draws alike at the smaller sizes.
      for (auto& [other, glyph] : seen)
        if (!(ch == 0xF9 && other == 0x07)) {
          EXPECT_NE(g, glyph) << std::hex << ch << " and " << other;
        }
      seen.emplace_back(ch, g);
    }
  }
}

TEST(CellFont, AMissingFontIsAnErrorNotACrash) {
  setenv("ZANTO_FONT", "/nonexistent/font.ttf", 1);
  CellFont font;
  std::string error;
  EXPECT_FALSE(LoadCellFont(1, font, error));
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
  unsetenv("ZANTO_FONT");
}

TEST(PaintCell, ColoursBlinkInverseAndCursor) {
  CellFont font;
  font.width = 2, font.height = 3;
  font.ink.assign(256 * 6, 0);
  font.ink['X' * 6 + 0] = 255;  // top-left pixel ink, the rest paper
  font.ink['X' * 6 + 1] = 128;
  std::vector<uint32_t> px(6);
  auto paint = [&](uint16_t cell, CellLook look) {
    PaintCell(font, cell, look, px.data(), 2, 0, 0);
    return px;
  };
  auto p = paint(0x1E00 | 'X', {});  // yellow on blue
  EXPECT_EQ(p[0], kPcColours[14]);
  EXPECT_EQ(p[2], kPcColours[1]);
  EXPECT_NE(p[1], kPcColours[14]);
  EXPECT_NE(p[1], kPcColours[1]);  // anti-aliased between them
  p = paint(0xCE00 | 'X', {});     // bit 7 blinks: the background stays blue (4), not bright
  EXPECT_EQ(p[2], kPcColours[4]);
  CellLook hidden;
  hidden.blinkHidden = true;
  p = paint(0xCE00 | 'X', hidden);
  EXPECT_EQ(p[0], kPcColours[4]);
  p = paint(0x4E00 | 'X', hidden);  // not blinking: shown in every phase
  EXPECT_EQ(p[0], kPcColours[14]);
  CellLook inverse;
  inverse.inverse = true;
  p = paint(0x0700 | 'X', inverse);
  EXPECT_EQ(p[0], kPcColours[0]);
  EXPECT_EQ(p[2], kPcColours[7]);
  CellLook cursor;
  cursor.cursorFrom = 2, cursor.cursorTo = 3;
  p = paint(0x0700 | ' ', cursor);
  EXPECT_EQ(p[4], kPcColours[7]);
  EXPECT_EQ(p[0], kPcColours[0]);

  int from, to;
  ASSERT_TRUE(CursorRows(12, 13, 16, from, to));  // the underline of a 14-line cell
  EXPECT_EQ(from, 13);
  EXPECT_EQ(to, 16);
  ASSERT_TRUE(CursorRows(0, 13, 32, from, to));  // the block
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 32);
  EXPECT_FALSE(CursorRows(32, 0, 16, from, to));  // hidden
}

TEST(Selection, CopiesTheScreensTextRowByRow) {
  std::vector<uint16_t> cells(kScreenCells, 0x0720);
  auto put = [&](int x, int y, const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i)
      cells[(y - 1) * kScreenCols + x - 1 + i] = uint16_t(0x0700 | uint8_t(s[i]));
  };
  put(1, 1, "Valitse:");
  put(5, 2, "1 = P\x84\x84teohjelma");
  put(1, 3, "\xC9\xCD\xBB \x01");
  EXPECT_EQ(SelectionText(cells.data(), 0, 7), "Valitse:");
  // Trailing blanks go, rows are joined by newlines, the order of the ends does not matter.
  EXPECT_EQ(SelectionText(cells.data(), 2 * kScreenCols + 4, 0),
            "Valitse:\n    1 = P\u00e4\u00e4teohjelma\n\u2554\u2550\u2557 \u263a");
  EXPECT_EQ(SelectionText(cells.data(), 2 * kScreenCols, 2 * kScreenCols + 79),
            "\u2554\u2550\u2557 \u263a");
  EXPECT_EQ(SelectionText(cells.data(), 10 * kScreenCols, 11 * kScreenCols + 79), "\n");
  EXPECT_EQ(SelectionText(cells.data(), -5, 99999).size(),
            SelectionText(cells.data(), 0, kScreenCells - 1).size());
}

TEST(Selection, ADragShowsItsCellsAndIsCopiedAClickIsNot) {
  MouseSelection s;
  EXPECT_FALSE(s.Press(5));
  EXPECT_FALSE(s.Covers(5));
  EXPECT_FALSE(s.Release()) << "a click copies nothing";
  EXPECT_FALSE(s.Press(5));
  EXPECT_FALSE(s.DragTo(5));
  EXPECT_TRUE(s.DragTo(8));
  for (int cell : {5, 8}) EXPECT_TRUE(s.Covers(cell)) << cell;
  for (int cell : {4, 9}) EXPECT_FALSE(s.Covers(cell)) << cell;
  EXPECT_FALSE(s.DragTo(8));
  EXPECT_TRUE(s.DragTo(2));  // back past where it began
  EXPECT_TRUE(s.Covers(2) && s.Covers(5) && !s.Covers(6));
  EXPECT_TRUE(s.DragTo(5));  // on its first cell again: that one cell stays selected
  EXPECT_TRUE(s.Covers(5));
  EXPECT_TRUE(s.Release());
  EXPECT_FALSE(s.DragTo(9)) << "the button is up";
  EXPECT_TRUE(s.Covers(5)) << "shown until something takes it away";
  EXPECT_TRUE(s.Press(20)) << "a new press takes the old selection away";
  EXPECT_TRUE(s.DragTo(21));
  EXPECT_TRUE(s.Hide()) << "a key takes it away";
  EXPECT_FALSE(s.Covers(20));
  EXPECT_FALSE(s.Hide());
  EXPECT_FALSE(s.Release()) << "nothing shown, nothing copied";
}

}  // namespace
