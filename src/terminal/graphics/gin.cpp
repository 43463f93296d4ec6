// The GIN crosshair: a cross of two 17-pixel bars put on the picture by exclusive-or, so
// that putting them again at the same place takes them off and leaves the picture as it was.
#include <algorithm>
#include <vector>

#include "core/ui.h"
#include "engine/engine.h"
#include "platform/frontend.h"
#include "platform/graphics/graphics.h"
#include "platform/keys.h"
#include "terminal/graphics/vector.h"

namespace {

struct Crosshair {
  std::vector<uint8_t> horizontal, vertical;  // 17 x 2 and 2 x 17 pixel images
  int maxX = 0, maxY = 0;
  PixelPoint last;
  int lastLeft = 0, lastTop = 0;
};
Crosshair cross;

// Builds both bars on a blank square at the middle of the screen and puts the picture
// there back afterwards; the bars carry nothing of what was drawn under them.
void PrepareCrosshair() {
  cross.maxX = GraphicsMaxX();
  cross.maxY = GraphicsMaxY();
  const int mx = cross.maxX / 2, my = cross.maxY / 2;
  std::vector<uint8_t> background(GraphicsImageSize(mx - 8, my - 8, mx + 8, my + 8));
  GraphicsGetImage(mx - 8, my - 8, mx + 8, my + 8, background.data());
  std::vector<uint8_t> blank(background.size(), 0);
  std::copy_n(background.begin(), 4, blank.begin());

  GraphicsPutImage(mx - 8, my - 8, blank.data(), PutMode::copy);
  GraphicsMoveTo(mx - 8, my);
  GraphicsLineTo(mx + 8, my);
  cross.horizontal.resize(GraphicsImageSize(mx - 8, my, mx + 8, my + 1));
  GraphicsGetImage(mx - 8, my, mx + 8, my + 1, cross.horizontal.data());

  GraphicsPutImage(mx - 8, my - 8, blank.data(), PutMode::copy);
  GraphicsMoveTo(mx, my - 8);
  GraphicsLineTo(mx, my + 8);
  cross.vertical.resize(GraphicsImageSize(mx, my - 8, mx + 1, my + 8));
  GraphicsGetImage(mx, my - 8, mx + 1, my + 8, cross.vertical.data());

  GraphicsPutImage(mx - 8, my - 8, background.data(), PutMode::copy);
}

PixelPoint ClampPoint(PixelPoint p) {
  return {int16_t(std::clamp<int>(p.x, 0, cross.maxX)),
          int16_t(std::clamp<int>(p.y, 0, cross.maxY - 1))};
}

void PutBars() {
  GraphicsPutImage(cross.lastLeft, cross.last.y, cross.horizontal.data(), PutMode::exclusiveOr);
  GraphicsPutImage(cross.last.x, cross.lastTop, cross.vertical.data(), PutMode::exclusiveOr);
}

void ShowCrosshair(PixelPoint p) {
  cross.last = ClampPoint(p);
  cross.lastLeft = std::clamp(cross.last.x - 8, 0, cross.maxX - 16);
  cross.lastTop = std::clamp(cross.last.y - 8, 0, cross.maxY - 16);
  PutBars();
}

void MoveCrosshair(PixelPoint p) {
  p = ClampPoint(p);
  if (p.x == cross.last.x && p.y == cross.last.y) return;
  PutBars();
  ShowCrosshair(p);
}

void HideCrosshair() { PutBars(); }

struct Step {
  uint16_t key;
  int dx, dy;
};
constexpr Step kSteps[] = {
    {kKeyUp, 0, -1},    {kKeyDown, 0, 1},  {kKeyLeft, -1, 0}, {kKeyRight, 1, 0},
    {kKeyHome, -1, -1}, {kKeyPgUp, 1, -1}, {kKeyEnd, -1, 1},  {kKeyPgDn, 1, 1},
};

}  // namespace

void GinCursor(PixelPoint& point, uint16_t& key) {
  key = 0;
  VectorState& v = vectorState;
  if (!v.crosshairReady) {
    PrepareCrosshair();
    v.mousePresent = GraphicsMouseReset() ? 1 : 0;
    if (v.mousePresent) GraphicsMouseRange(0, cross.maxX, 0, cross.maxY - 1);
    v.crosshairReady = 1;
  }
  point = ClampPoint(point);
  ShowCrosshair(point);
  if (v.mousePresent) GraphicsMouseSet(point.x, point.y);
  int mouseX = point.x, mouseY = point.y, buttons = 0;
  if (v.mousePresent) GraphicsMouseRead(mouseX, mouseY, buttons);
  bool leftWasAlone = buttons == 1;
  // Without a keyboard nothing could end the crosshair: there is no GIN then.
  while (frontend) {
    uint16_t word = 0;
    PollKey(word);
    if (word == 0 && v.mousePresent) {
      int x, y;
      GraphicsMouseRead(x, y, buttons);
      if (x != mouseX || y != mouseY) {
        mouseX = x, mouseY = y;
        point = {int16_t(x), int16_t(y)};
        MoveCrosshair(point);
      }
      // A press of the left button alone is CR; holding it down is not a second one.
      bool leftAlone = buttons == 1;
      if (leftAlone && !leftWasAlone) word = 0x1C0D;
      leftWasAlone = leftAlone;
    }
    if (word == 0) {
      GraphicsPresent();
      frontend->WaitForEvent(50);
      continue;
    }
    // ALT-X (and ALT-Z, which PollKey turns into it) leaves GIN and terminal mode.
    if (word == kKeyAltX) {
      key = word;
      lastKey = word;
      break;
    }
    key = uint8_t(word) != 0 ? uint16_t(uint8_t(word)) : word;
    const int step = v.cursorStep;
    for (const Step& s : kSteps)
      if (key == s.key) point = {int16_t(point.x + s.dx * step), int16_t(point.y + s.dy * step)};
    point = ClampPoint(point);
    if (key == kKeyIns) v.cursorStep = uint16_t(std::min(100, v.cursorStep + 10));
    if (key == kKeyDel) v.cursorStep = uint16_t(std::max(1, v.cursorStep - 10));
    MoveCrosshair(point);
    if (v.mousePresent) GraphicsMouseSet(point.x, point.y);
    if (uint8_t(word) != 0) break;
  }
  HideCrosshair();
  GraphicsPresent();
}
