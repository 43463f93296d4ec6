// The window view on a real X server. Runs when tests/e2e/graphics_window.py has started
// Xvfb and names its screen file (Xvfb -fbdir) in ZANTO_XVFB_SCREEN; skipped otherwise.
// The screen file is a screenshot in XWD form that the server keeps up to date.
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "graphics_fixture.h"
#include "platform/keys.h"

extern char** environ;

namespace {

struct Screenshot {
  int width = 0, height = 0;
  std::vector<uint8_t> bright;  // 1 where the screen pixel is bright

  bool Lit(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && bright[size_t(y) * width + x];
  }
};

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

bool ReadScreenshot(const char* path, Screenshot& shot) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 100) return false;
  const uint32_t headerSize = Be32(b, 0), width = Be32(b, 16), height = Be32(b, 20);
  const uint32_t byteOrder = Be32(b, 28), bitsPerPixel = Be32(b, 44), bytesPerLine = Be32(b, 48);
  const uint32_t colours = Be32(b, 76);
  const size_t pixels = headerSize + size_t(colours) * 12;
  if (bitsPerPixel != 32 || pixels + size_t(bytesPerLine) * height > b.size()) return false;
  shot.width = int(width), shot.height = int(height);
  shot.bright.assign(size_t(width) * height, 0);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = &b[pixels + size_t(y) * bytesPerLine + x * 4];
      // Blue, green, red (LSB first) or the other way round: bright in any of them.
      uint8_t g = p[1], c = byteOrder == 0 ? p[2] : p[1];
      shot.bright[size_t(y) * width + x] = (g > 128 || c > 128) ? 1 : 0;
    }
  return true;
}

void Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  ASSERT_EQ(posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(status, 0) << args[1];
}

class WindowViewTest : public GraphicsTest {
 protected:
  const char* screenFile = nullptr;
  int offsetX = 0, offsetY = 0;  // where the raster's pixel (0, 0) is on the screen

  void SetUp() override {
    GraphicsTest::SetUp();
    screenFile = std::getenv("ZANTO_XVFB_SCREEN");
    if (!screenFile) GTEST_SKIP() << "needs Xvfb (tests/e2e/graphics_window.py)";
    setenv("ZANTO_GRAPHICS", "window", 1);
  }

  // Waits until the screenshot shows exactly the raster's picture somewhere; false when it
  // does not within the time.
  bool WaitForPicture(int& mismatched) {
    const Raster& r = Picture();
    int rx = kRasterWidth, ry = kRasterHeight;
    for (int y = 0; y < kRasterHeight; ++y)
      for (int x = 0; x < kRasterWidth; ++x)
        if (r.pixels[y][x] && (y < ry || (y == ry && x < rx))) rx = x, ry = y;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
      Screenshot shot;
      mismatched = -1;
      if (ReadScreenshot(screenFile, shot)) {
        // The first lit pixel, row by row, is the raster's first lit pixel.
        int sx = -1, sy = -1;
        for (int y = 0; y < shot.height && sy < 0; ++y)
          for (int x = 0; x < shot.width; ++x)
            if (shot.Lit(x, y)) {
              sx = x, sy = y;
              break;
            }
        if (sy >= 0) {
          offsetX = sx - rx, offsetY = sy - ry;
          mismatched = 0;
          for (int y = 0; y < kRasterHeight; ++y)
            for (int x = 0; x < kRasterWidth; ++x)
              mismatched += (r.pixels[y][x] != 0) != shot.Lit(x + offsetX, y + offsetY);
          if (mismatched == 0) return true;
        }
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      GraphicsPresent();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // GIN worked by a user in the window: the pointer moved to (x, y) of the raster, and
  // when the crosshair has followed it, the keys or the click.
  std::string GinAt(int x, int y, std::vector<std::string> then) {
    std::vector<uint8_t> before(&Picture().pixels[0][0],
                                &Picture().pixels[0][0] + sizeof Picture().pixels);
    auto crosshairThere = [&] {
      // The horizontal bar changes the picture left of the point.
      for (int dx = 2; dx <= 6; ++dx)
        if (Picture().Lit(x - dx, y) != (before[size_t(y) * kRasterWidth + x - dx] != 0))
          return true;
      return false;
    };
    int stage = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    keyboard.onScriptDry = [&] {
      if (stage == 0) {
        Spawn({"xdotool", "mousemove", "--sync", std::to_string(offsetX + x),
               std::to_string(offsetY + y)});
        stage = 1;
      } else if (stage == 1 && crosshairThere()) {
        then.insert(then.begin(), "xdotool");
        Spawn(then);
        stage = 2;
      } else if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "GIN did not end by the window's keys or mouse";
        keyboard.Press(kKeyAltX);
      }
    };
    Feed("\x1B\x1A");
    keyboard.onScriptDry = nullptr;
    return Replies();
  }
};

std::string Report(char c, TekPoint p) {
  return {c,
          char(((p.x >> 5) & 0x1F) | 0x20),
          char((p.x & 0x1F) | 0x20),
          char(((p.y >> 5) & 0x1F) | 0x20),
          char((p.y & 0x1F) | 0x20),
          '\r'};
}

TEST_F(WindowViewTest, PlotShowsInTheWindowAndItsKeysAndMouseAnswerGin) {
  std::ifstream in(std::string(ZANTO_SOURCE_DIR) + "/tests/fixtures/fuzz/vector/gnuplot-sine.tek",
                   std::ios::binary);
  std::string plot((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(plot.size(), 1000u);
  Start();
  ASSERT_EQ(GraphicsViewInUse(), GraphicsView::window);
  Feed(plot.substr(plot.find('\x1D')));
  int mismatched = 0;
  ASSERT_TRUE(WaitForPicture(mismatched)) << mismatched << " pixels differ";

  // Keys typed into the window move the crosshair; a letter ends GIN.
  Feed("\x1F");
  vectorState.alphaPos = {512, 390};
  EXPECT_EQ(GinAt(200, 200, {"key", "--delay", "30", "Right", "Right", "Down", "a"}),
            Report('a', ScreenToTek({202, 201})));  // the pointer's place, then the keys
  // The picture is as it was: the crosshair went off it by exclusive-or.
  ASSERT_TRUE(WaitForPicture(mismatched)) << mismatched << " pixels differ";

  // A click of the left button is CR at the pointer.
  EXPECT_EQ(GinAt(300, 250, {"click", "1"}), Report('\r', ScreenToTek({300, 250})));

  LeaveGraphics();
  EXPECT_FALSE(GraphicsShowing());
}

}  // namespace
