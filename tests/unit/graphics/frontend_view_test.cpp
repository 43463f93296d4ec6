// A view of the frontend's own (as the sdl frontend gives one): its keys join the program's
// keyboard while graphics mode shows, and its mouse works the GIN crosshair.
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "graphics_fixture.h"
#include "platform/graphics/view.h"
#include "platform/keys.h"

namespace {

struct FakeView : RasterView {
  static FakeView* last;
  bool shown = false;
  bool litWhenShown = false;  // the picture it was given to show had a lit pixel
  int changes = 0;
  std::deque<uint16_t> keys;
  int x = 0, y = 0, buttons = 0;
  std::vector<std::pair<int, int>> warps;
  // Runs when the program reads the mouse: the "user" moves it.
  std::function<void(FakeView&)> onRead;

  FakeView() { last = this; }
  ~FakeView() override { last = nullptr; }
  bool Show() override {
    litWhenShown = false;
    const Raster& r = TheRaster();
    for (int row = 0; row < kRasterHeight && !litWhenShown; ++row)
      for (int column = 0; column < kRasterWidth && !litWhenShown; ++column)
        litWhenShown = r.Lit(column, row);
    return shown = true;
  }
  void Hide() override { shown = false; }
  void Changed() override { ++changes; }
  bool TakeKey(uint16_t& key) override {
    if (keys.empty()) return false;
    key = keys.front();
    keys.pop_front();
    return true;
  }
  bool HasMouse() override { return true; }
  void ReadMouse(int& mx, int& my, int& b) override {
    if (onRead) onRead(*this);
    mx = x, my = y, b = buttons;
  }
  void WarpMouse(int wx, int wy) override {
    warps.emplace_back(wx, wy);
    x = wx, y = wy;
  }
};
FakeView* FakeView::last = nullptr;

class FrontendViewTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    unsetenv("ZANTO_GRAPHICS");
    UseFrontendWindow([]() -> std::unique_ptr<RasterView> { return std::make_unique<FakeView>(); });
  }
  void TearDown() override {
    GraphicsTest::TearDown();
    UseFrontendWindow(nullptr);
  }
};

TEST_F(FrontendViewTest, ViewKeysJoinTheKeyboardWhileGraphicsShows) {
  Start();
  ASSERT_EQ(GraphicsViewInUse(), GraphicsView::window);
  FakeView& view = *FakeView::last;
  EXPECT_TRUE(view.shown);
  EXPECT_NE(frontend, &keyboard);  // wrapped while the view shows

  view.keys = {0x1E61, AltLetterKey('I')};
  keyboard.Type("b");
  uint16_t key = 0;
  PollKey(key);
  EXPECT_EQ(key, 0x1E61);
  PollKey(key);
  EXPECT_EQ(key, AltLetterKey('I'));
  PollKey(key);
  EXPECT_EQ(key, uint16_t(0x3000 | 'b'));

  int before = view.changes;
  Feed("\x1D\x20\x60\x20\x40\x20\x60\x21\x40");
  EXPECT_GT(view.changes, before);

  LeaveGraphics();
  EXPECT_FALSE(view.shown);
  EXPECT_EQ(frontend, &keyboard);
  view.keys = {0x1E61};
  keyboard.onScriptDry = nullptr;
  PollKey(key);
  EXPECT_EQ(key, 0);  // the hidden view's keys are not the program's

  // Back in graphics mode: the old picture is gone before the view shows again.
  view.keys.clear();
  Start();
  EXPECT_TRUE(view.shown);
  EXPECT_FALSE(view.litWhenShown);
}

TEST_F(FrontendViewTest, MouseMovesTheCrosshairAndItsLeftButtonIsCr) {
  StartAlpha();
  FakeView& view = *FakeView::last;
  vectorState.alphaPos = {512, 390};
  PixelPoint start = TekToScreen(vectorState.alphaPos);
  int reads = 0;
  view.onRead = [&](FakeView& v) {
    ++reads;
    if (reads == 2) v.x = 100, v.y = 2000;  // moved, far below: kept to max y - 1
    if (reads == 4) v.buttons = 1;          // the left button alone
  };
  keyboard.onScriptDry = [&] {
    if (reads > 20) keyboard.Press(kKeyAltX);
  };
  Feed("\x1B\x1A");
  ASSERT_FALSE(view.warps.empty());
  EXPECT_EQ(view.warps.front(),
            std::make_pair(int(start.x), int(start.y)));  // pointer to the crosshair first
  TekPoint p = ScreenToTek({100, 778});
  std::string expected = {'\r',
                          char(((p.x >> 5) & 0x1F) | 0x20),
                          char((p.x & 0x1F) | 0x20),
                          char(((p.y >> 5) & 0x1F) | 0x20),
                          char((p.y & 0x1F) | 0x20),
                          '\r'};
  EXPECT_EQ(Replies(), expected);

  // Other buttons are no key; a held left button is not a second press.
  reads = 0;
  view.buttons = 1;
  view.onRead = [&](FakeView& v) {
    ++reads;
    if (reads == 3) v.buttons = 3;
    if (reads == 6) keyboard.Type("q");
  };
  keyboard.onScriptDry = nullptr;
  Feed("\x1B\x1A");
  EXPECT_EQ(Replies().substr(0, 1), "q");
}

}  // namespace
