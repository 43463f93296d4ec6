/*
 * Exercises GIN, the crosshair input a host asks for with ESC SUB, by queuing keys on the headless
 * keyboard and comparing the reply bytes with a report worked out from the expected pixel. Keys
 * are queued before the request is fed, because the wait for a key runs inside the decoder call.
 * The crosshair moves in screen pixels but reports go out in vector units, so expected positions
 * pass through ScreenToTek. The step size lives in vectorState and carries over from one request
 * to the next.
 */
#include <cstring>
#include <vector>

#include "core/ui.h"
#include "graphics_fixture.h"
#include "platform/keys.h"

namespace {

const std::string kGinRequest = "\x1B\x1A";

// The report for a key and a vector point.
std::string Report(char c, int x, int y) {
  // Each coordinate goes out as two bytes of five bits, high part first, with 0x20 set: (512, 390)
  // gives 0x30 0x20 for x and 0x2C 0x26 for y.
  return {c,
          char(((x >> 5) & 0x1F) | 0x20),
          char((x & 0x1F) | 0x20),
          char(((y >> 5) & 0x1F) | 0x20),
          char((y & 0x1F) | 0x20),
          '\r'};
}

class GinTest : public GraphicsTest {
 protected:
  // Starts alpha mode at (x, y) in vector units and asks for GIN with these keys.
  std::string Gin(std::vector<uint16_t> keys, int x = 512, int y = 390) {
    vectorState.alphaPos = {int16_t(x), int16_t(y)};
    for (uint16_t k : keys) keyboard.Press(k);
    // Runs when the queued keys are used up and GIN still waits; Alt-X then ends it, so a missing
    // key fails the test instead of hanging it.
    keyboard.onScriptDry = [this] {
      ADD_FAILURE() << "GIN still waits for a key";
      keyboard.Press(kKeyAltX);
    };
    Feed(kGinRequest);
    keyboard.onScriptDry = nullptr;
    return Replies();
  }
};

TEST_F(GinTest, LetterEndsGinAndReportsThePosition) {
  StartAlpha();
  PixelPoint start = TekToScreen({512, 390});
  EXPECT_EQ(Gin({kKeyRight, kKeyRight, kKeyUp, 0x1E41 /* A */}), [&] {
    TekPoint p = ScreenToTek({int16_t(start.x + 2), int16_t(start.y - 1)});
    return Report('A', p.x, p.y);
  }());
  EXPECT_FALSE(vectorState.vectorMode);
  EXPECT_FALSE(vectorState.escPending);
}

TEST_F(GinTest, InsAndDelChangeTheStepWithinOneToHundred) {
  StartAlpha();
  EXPECT_EQ(vectorState.cursorStep, 1);
  Gin(std::vector<uint16_t>(10, kKeyIns) + std::vector<uint16_t>{0x1E61});
  EXPECT_EQ(vectorState.cursorStep, 100);  // 101 is cut to 100
  for (int expected = 90; expected >= 10; expected -= 10) {
    Gin({kKeyDel, 0x1E61});
    EXPECT_EQ(vectorState.cursorStep, expected);
  }
  // 10 - 10 would be 0, which is raised to 1; the next Del would give -9 and ends at 1 as well.
  Gin({kKeyDel, 0x1E61});
  EXPECT_EQ(vectorState.cursorStep, 1);
  Gin({kKeyDel, 0x1E61});
  EXPECT_EQ(vectorState.cursorStep, 1);
}

TEST_F(GinTest, StepKeysMoveByTheStepAndStayOnTheScreen) {
  StartAlpha();
  struct Case {
    uint16_t key;
    int dx, dy;
  } cases[] = {{kKeyUp, 0, -10},     {kKeyDown, 0, 10},   {kKeyLeft, -10, 0}, {kKeyRight, 10, 0},
               {kKeyHome, -10, -10}, {kKeyPgUp, 10, -10}, {kKeyEnd, -10, 10}, {kKeyPgDn, 10, 10}};
  vectorState.cursorStep = 10;
  PixelPoint start = TekToScreen({512, 390});
  // Gin puts the alpha cursor back at (512, 390) for each case, so moves do not add up: Home goes
  // from pixel (511, 390) to (501, 380).
  for (const Case& c : cases) {
    TekPoint p = ScreenToTek({int16_t(start.x + c.dx), int16_t(start.y + c.dy)});
    EXPECT_EQ(Gin({c.key, 0x1C0D}), Report('\r', p.x, p.y)) << std::hex << c.key;
  }
  // Pressed far past the edges the crosshair stops at 0..max x and 0..max y - 1.
  vectorState.cursorStep = 100;
  EXPECT_EQ(Gin(std::vector<uint16_t>(12, kKeyHome) + std::vector<uint16_t>{'q'}), [] {
    TekPoint p = ScreenToTek({0, 0});
    return Report('q', p.x, p.y);
  }());
  EXPECT_EQ(Gin(std::vector<uint16_t>(12, kKeyPgDn) + std::vector<uint16_t>{'q'}), [] {
    TekPoint p = ScreenToTek({1023, 778});
    return Report('q', p.x, p.y);
  }());
}

TEST_F(GinTest, OtherKeysWithoutCharacterAreIgnored) {
  StartAlpha();
  PixelPoint start = TekToScreen({512, 390});
  TekPoint p = ScreenToTek(start);
  EXPECT_EQ(Gin({kKeyF1, kKeyCtrlLeft, 'z'}), Report('z', p.x, p.y));
}

TEST_F(GinTest, CrosshairShowsWhileWaitingAndLeavesThePictureAsItWas) {
  StartAlpha();
  Feed("\x1D\x2C\x60\x30\x40\x2C\x60\x30\x50");  // a short line through the middle
  Feed("\x1F");
  std::vector<uint8_t> before(&Picture().pixels[0][0],
                              &Picture().pixels[0][0] + sizeof Picture().pixels);
  int litBefore = LitCount();
  int litDuring = -1;
  keyboard.onScriptDry = [&] {
    litDuring = LitCount();
    keyboard.Press('x');
  };
  vectorState.alphaPos = {512, 390};
  Feed(kGinRequest);
  keyboard.onScriptDry = nullptr;
  EXPECT_NE(litDuring, litBefore);  // the bars are on the picture
  EXPECT_EQ(std::memcmp(before.data(), &Picture().pixels[0][0], before.size()), 0);
  Replies();
}

TEST_F(GinTest, AltXEndsGinWithoutAReport) {
  StartAlpha();
  // Zeroed first so that the value checked below comes from this request.
  lastKey = 0;
  EXPECT_EQ(Gin({kKeyAltX}), "");
  EXPECT_EQ(lastKey, kKeyAltX);
  lastKey = 0;
}

TEST_F(GinTest, GinFromVectorModeStartsAtTheAlphaCursor) {
  StartAlpha();
  vectorState.alphaPos = {100, 200};
  Feed("\x1D\x2C\x60\x30\x40");  // vectors elsewhere do not move the alpha cursor
  // Queued by hand, because the Gin helper would set alphaPos itself.
  keyboard.Press('k');
  Feed(kGinRequest);
  TekPoint p = ScreenToTek(TekToScreen({100, 200}));
  EXPECT_EQ(Replies(), Report('k', p.x, p.y));
  EXPECT_FALSE(vectorState.vectorMode);
}

}  // namespace
