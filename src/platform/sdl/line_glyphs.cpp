#include "platform/sdl/cell_font.h"

#include <algorithm>
#include <cstring>

namespace {

// The arms of the box-drawing characters B3h..DAh from the cell's centre: up, down, left,
// right; 0 none, 1 a single line, 2 a double line.
struct Arms {
  uint8_t up, down, left, right;
};
constexpr Arms kBox[0xDA - 0xB3 + 1] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0},  // B3 │ ┤ ╡ ╢ ╖
    {0, 1, 2, 0}, {2, 2, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0},  // B8 ╕ ╣ ║ ╗ ╝
    {2, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1},  // BD ╜ ╛ ┐ └ ┴
    {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2},  // C2 ┬ ├ ─ ┼ ╞
    {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2}, {0, 2, 2, 2},  // C7 ╟ ╚ ╔ ╩ ╦
    {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1},  // CC ╠ ═ ╬ ╧ ╨
    {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2},  // D1 ╤ ╥ ╙ ╘ ╒
    {0, 2, 0, 1}, {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},  // D6 ╓ ╫ ╪ ┘ ┌
};

struct Canvas {
  int w, h;
  uint8_t* ink;
  // Rows y1..y2-1, columns x1..x2-1, clipped to the cell.
  void Fill(int x1, int y1, int x2, int y2, uint8_t v) {
    x1 = std::max(x1, 0), y1 = std::max(y1, 0), x2 = std::min(x2, w), y2 = std::min(y2, h);
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) ink[y * w + x] = v;
  }
};

// One axis of a box character, seen from one of its arms: the arm's own weight, the weight
// of the arm opposite it, and the two arms across.
struct Axis {
  int self, opposite, across1, across2;
  int AcrossMax() const { return std::max(across1, across2); }
  bool AcrossDoubleThrough() const { return across1 == 2 && across2 == 2; }
};

void DrawBox(const Arms& a, Canvas& cv, int t) {
  const int g = t;  // the rails of a double line are a line's width apart
  const int cx = (cv.w - t) / 2, cy = (cv.h - t) / 2;
  struct ArmOf {
    bool vertical, fromLow;
    Axis axis;
  };
  const ArmOf arms[4] = {
      {true, true, {a.up, a.down, a.left, a.right}},
      {true, false, {a.down, a.up, a.left, a.right}},
      {false, true, {a.left, a.right, a.up, a.down}},
      {false, false, {a.right, a.left, a.up, a.down}},
  };
  // Draws a stroke across [p1, p2) of the other axis and [from, to) along the arm's.
  auto stroke = [&](const ArmOf& arm, int p1, int p2, int from, int to, uint8_t v) {
    if (arm.vertical)
      cv.Fill(p1, from, p2, to, v);
    else
      cv.Fill(from, p1, to, p2, v);
  };
  // The reach of an arm into the centre: to the far side of the centre line, or of the
  // far rail when the lines across are double.
  auto span = [&](const ArmOf& arm, int lowEnd, int highStart, int& from, int& to) {
    int size = arm.vertical ? cv.h : cv.w;
    if (arm.fromLow)
      from = 0, to = lowEnd;
    else
      from = highStart, to = size;
  };
  // Double arms: a band over both rails, then the gap between them cut out.
  for (const ArmOf& arm : arms) {
    if (arm.axis.self != 2) continue;
    int c = arm.vertical ? cx : cy;      // the arm's own centre across
    int along = arm.vertical ? cy : cx;  // the centre along the arm
    bool acrossDouble = arm.axis.AcrossMax() == 2;
    int from, to;
    if (acrossDouble)
      span(arm, along + g + t, along - g, from, to);
    else
      span(arm, along + t, along, from, to);
    stroke(arm, c - g, c + g + t, from, to, 255);
  }
  for (const ArmOf& arm : arms) {
    if (arm.axis.self != 2) continue;
    int c = arm.vertical ? cx : cy;
    int along = arm.vertical ? cy : cx;
    int from, to;
    if (arm.axis.AcrossMax() == 2)
      span(arm, along + g, along - g + t, from, to);
    else
      span(arm, along + t, along, from, to);
    stroke(arm, c - g + t, c + g, from, to, 0);
  }
  // Single arms last: they are never broken by a gap they cross.
  for (const ArmOf& arm : arms) {
    if (arm.axis.self != 1) continue;
    int c = arm.vertical ? cx : cy;
    int along = arm.vertical ? cy : cx;
    int from, to;
    if (arm.axis.AcrossDoubleThrough() && arm.axis.opposite == 0)
      span(arm, along - g + t, along + g, from, to);  // stops at the near rail (╢, ╤)
    else if (arm.axis.AcrossMax() == 2)
      span(arm, along + g + t, along - g, from, to);  // to the far rail (╖, ╪)
    else
      span(arm, along + t, along, from, to);
    stroke(arm, c, c + t, from, to, 255);
  }
}

// The shades as the PC draws them: a dot pattern, in blocks of the scale so it stays crisp.
void DrawShade(int level, Canvas& cv, int t) {
  for (int y = 0; y < cv.h; ++y)
    for (int x = 0; x < cv.w; ++x) {
      int px = x / t, py = y / t;
      bool dot;
      switch (level) {
        case 0: dot = (py % 2 == 0) && (px % 2 == (py / 2) % 2); break;            // ░ a quarter
        case 1: dot = (px + py) % 2 == 0; break;                                   // ▒ a half
        default: dot = !((py % 2 == 1) && (px % 2 == ((py - 1) / 2) % 2)); break;  // ▓
      }
      cv.ink[y * cv.w + x] = dot ? 255 : 0;
    }
}

}  // namespace

bool DrawLineGlyph(uint8_t ch, int width, int height, int thickness, uint8_t* ink) {
  if (ch < 0xB0 || ch > 0xDF) return false;
  std::memset(ink, 0, size_t(width) * size_t(height));
  Canvas cv{width, height, ink};
  int t = std::max(1, thickness);
  if (ch <= 0xB2)
    DrawShade(ch - 0xB0, cv, t);
  else if (ch <= 0xDA)
    DrawBox(kBox[ch - 0xB3], cv, t);
  else if (ch == 0xDB)
    cv.Fill(0, 0, width, height, 255);  // █
  else if (ch == 0xDC)
    cv.Fill(0, height / 2, width, height, 255);  // ▄
  else if (ch == 0xDD)
    cv.Fill(0, 0, width / 2, height, 255);  // ▌
  else if (ch == 0xDE)
    cv.Fill(width / 2, 0, width, height, 255);  // ▐
  else
    cv.Fill(0, 0, width, height / 2, 255);  // ▀
  return true;
}
