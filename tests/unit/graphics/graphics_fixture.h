// Graphics mode as terminal mode runs it, on the raster alone: the engine started, a
// headless keyboard, the decoder at its start values, and helpers to feed host bytes and
// look at the picture and the replies.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/work_area.h"
#include "platform/graphics/graphics.h"
#include "platform/headless.h"
#include "terminal/graphics/vector.h"

class GraphicsTest : public ::testing::Test {
 protected:
  HeadlessFrontend keyboard;

  void SetUp() override {
    setenv("ZANTO_GRAPHICS", "memory", 1);
    ResetEngine();
    InitEngine();
    GraphicsReset();
    ResetVectorGraphics();
    frontend = &keyboard;
  }
  void TearDown() override {
    LeaveGraphics();
    GraphicsReset();
    frontend = nullptr;
    unsetenv("ZANTO_GRAPHICS");
  }

  // As terminal mode does on the host's first GS.
  void Start() { TurnGraphicsOn(); }
  // The same, then US: alpha mode at the address, (0, 750) in a fresh mode.
  void StartAlpha() {
    TurnGraphicsOn();
    Feed("\x1F");
  }

  // One VectorDecode a byte; returns the bytes as the decoder left them.
  std::string Feed(std::string_view bytes) {
    std::string left;
    for (char c : bytes) {
      uint8_t b = uint8_t(c), failed = 0;
      VectorDecode(b, failed);
      left += char(b);
    }
    return left;
  }

  // Everything queued for the host.
  std::string Replies() {
    std::string out;
    for (;;) {
      uint16_t code = 0;
      NextInput(code);
      if (code == 0) return out;
      out += char(code & 0xFF);
    }
  }

  static const Raster& Picture() { return GraphicsRaster(); }
  static int LitCount(int x1 = 0, int y1 = 0, int x2 = kRasterWidth - 1,
                      int y2 = kRasterHeight - 1) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += Picture().Lit(x, y);
    return n;
  }
};

inline std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
