/*
 * Turns the host's bytes into lines and text on the graphics display. VectorDecode hands each byte
 * to the vector or the alpha decoder; GS leads from alpha to vector, and US, ESC SUB or ESC ENQ
 * leads back. Both work on vectorState, and at GS and US the position passes between the alpha
 * cursor and the last address. The scale factors and the character cell are zero until
 * EnterGraphics has opened the display once.
 */
#include "terminal/graphics/vector.h"

#include "engine/engine.h"
#include "platform/frontend.h"
#include "platform/graphics/graphics.h"

uint8_t graphicsMode = 0;
uint8_t graphicsShown = 0;
VectorState vectorState;

namespace {

constexpr uint8_t kBel = 0x07, kBs = 0x08, kHt = 0x09, kLf = 0x0A, kVt = 0x0B, kFf = 0x0C;
constexpr uint8_t kCr = 0x0D, kSo = 0x0E, kSi = 0x0F, kEnq = 0x05, kSub = 0x1A, kEsc = 0x1B;
constexpr uint8_t kGs = 0x1D, kUs = 0x1F;

VectorState& v = vectorState;

// The address the four coordinate bytes name (5 bits from each).
TekPoint Address() {
  return {int16_t((v.hiX & 0x1F) * 32 + (v.loX & 0x1F)),
          int16_t((v.hiY & 0x1F) * 32 + (v.loY & 0x1F))};
}

// The inverse of Address for 0..1023; other values are taken modulo 1024. The bytes get no tag
// bits, which Address masks off anyway.
void SetAddress(TekPoint p) {
  v.loX = uint8_t(p.x & 0x1F), v.hiX = uint8_t((p.x >> 5) & 0x1F);
  v.loY = uint8_t(p.y & 0x1F), v.hiY = uint8_t((p.y >> 5) & 0x1F);
}

// 16-bit arithmetic of the alpha cursor: it wraps as the word it is.
int16_t Add16(int16_t a, int b) { return int16_t(uint16_t(a + b)); }

void DrawText(uint8_t ch) {
  if (!v.graphicsOn) return;
  ShortStr s;
  s.Append(char(ch));
  GraphicsOutText(s);
}

// The crosshair starts at the alpha cursor and leaves the cursor where it ended, even when a key
// without a character (ALT-X) means no report.
void Gin() {
  PixelPoint point = TekToScreen(v.alphaPos);
  uint16_t key = 0;
  GinCursor(point, key);
  v.alphaPos = ScreenToTek(point);
  if (uint8_t(key) != 0) QueueGinReport(uint8_t(key), v.alphaPos);
}

// Bits 5 and 6 of the byte and expectTag in bits 3 and 4 make one case value. A full address runs
// HiY 20h, LoY 68h, HiX 38h, LoX 50h, with the tag going 0, 8, 18h, 10h, 0. A host may leave out
// bytes that have not changed: the old ones stay in v.
void VectorModeByte(uint8_t& b, uint8_t& failed) {
  // clang-format off
  switch (uint8_t((b & 0x60) | v.expectTag)) {
    case 0x40: case 0x48: case 0x50: case 0x58:  // LoX: the address is complete
      v.expectTag = 0;
      v.loX = b;
      v.beam = TekToScreen(Address());
      if (v.graphicsOn) {
        if (v.penDown)
          GraphicsLineTo(v.beam.x, v.beam.y);
        else
          GraphicsMoveTo(v.beam.x, v.beam.y);
      }
      // The first address after GS only moves the beam; those after it draw.
      v.penDown = 1;
      break;
    case 0x60: case 0x68:  // LoY
      v.expectTag = 0x18;
      v.loY = b;
      break;
    case 0x78:  // a second LoY in a row: the first was the extra byte of a 4014
      v.extra = v.loY;
      v.loY = b;
      break;
    case 0x38:  // HiX after LoY
      v.expectTag = 0x10;
      v.hiX = b;
      break;
    case 0x20:  // HiY opens an address
      v.expectTag = 8;
      v.hiY = b;
      break;
    // The tag stays as it was, so the byte that was due is still accepted after the star.
    case 0x28: case 0x30: case 0x70:  // out of order
      DrawText('*');
      break;
    default:
      break;
  }
  // clang-format on
  if (b >= 0x20) {
    v.escPending = 0;
    b = 0;
    return;
  }
  switch (b) {
    case kEsc: v.escPending = 1; break;
    case kGs:
      v.expectTag = 0;
      EnterGraphics(failed);
      // On failure b is still GS, not 0, and the pen state is untouched.
      if (failed) return;
      v.escPending = 0;
      v.penDown = 0;
      break;
    case kUs:
      v.alphaPos = Address();
      v.escPending = 0;
      v.vectorMode = 0;
      break;
    case kFf:
      if (!v.escPending) break;
      v.alphaPos = {0, 0};
      b = 0;
      return;
    case kSub:
      if (!v.escPending) break;
      v.escPending = 0;
      v.vectorMode = 0;
      Gin();
      break;
    case kEnq:
      if (!v.escPending) break;
      v.alphaPos = Address();
      v.escPending = 0;
      v.vectorMode = 0;
      QueueGinReport('=', v.alphaPos);
      break;
    default: break;
  }
  b = 0;
}

void AlphaModeByte(uint8_t& b, uint8_t& failed) {
  switch (b) {
    case kGs:
      EnterGraphics(failed);
      if (failed) return;
      v.expectTag = 0;
      v.vectorMode = 1;
      // A short address after GS then takes its missing bytes from the alpha cursor.
      SetAddress(v.alphaPos);
      v.penDown = 0;
      b = 0;
      return;
    case kCr: v.alphaPos.x = 0; return;
    case kLf:
    case kVt:
      v.alphaPos.y = Add16(v.alphaPos.y, -int(v.charHeightTek));
      // Below the bottom edge the cursor goes back to the top line: from y = 5, a cell 13 high
      // gives -8 and so 750.
      if (v.alphaPos.y < 0) v.alphaPos.y = 750;
      return;
    case ' ':
    case kHt: v.alphaPos.x = Add16(v.alphaPos.x, v.charWidthTek); return;
    case kBs: v.alphaPos.x = Add16(v.alphaPos.x, -int(v.charWidthTek)); return;
    case kBel:
      if (frontend) frontend->Tone(220, 50);
      return;
    case kSo:
    case kSi: return;
    case kEsc:
      v.escPending = 1;
      b = 0;
      return;
    case kFf:
      v.alphaPos = {0, 0};
      if (v.escPending) b = 0;
      return;
    case kEnq:
      if (!v.escPending) return;
      v.escPending = 0;
      QueueGinReport('=', v.alphaPos);
      return;
    case kSub:
      if (!v.escPending) return;
      v.escPending = 0;
      Gin();
      return;
    default: break;
  }
  if (b < 0x20) return;
  if (v.graphicsOn) {
    PixelPoint at = TekToScreen(v.alphaPos);
    GraphicsMoveTo(at.x, at.y);
    DrawText(b);
  }
  // The cursor advances even while the display is off, so that positions stay right.
  v.alphaPos.x = Add16(v.alphaPos.x, v.charWidthTek);
}

}  // namespace

void ResetVectorGraphics() {
  graphicsMode = 0;
  graphicsShown = 0;
  vectorState = VectorState{};
}

void VectorDecode(uint8_t& b, uint8_t& failed) {
  failed = 0;
  if (v.vectorMode)
    VectorModeByte(b, failed);
  else
    AlphaModeByte(b, failed);
}

void EnterGraphics(uint8_t& failed) {
  failed = 0;
  if (v.graphicsOn) return;
  if (v.graphicsReady) {
    GraphicsReenter();
    v.graphicsOn = 1;
    return;
  }
  // A failed open leaves graphicsReady 0, so the next GS tries again.
  if (!GraphicsOpen()) {
    failed = 1;
    return;
  }
  const uint32_t maxX = uint32_t(GraphicsMaxX());
  v.maxYPixel = uint16_t(GraphicsMaxY());
  // For maxX 639 this is 40896, or 0.624 pixel a unit. The factors fit their 16 bits only while
  // maxX is below 1024 and maxY below 780.
  v.scaleX = uint16_t((maxX * 65536) / 1024);
  v.scaleY = uint16_t((uint32_t(v.maxYPixel) * 65536) / 780);
  // The character cell in vector units, rounded once: nothing per byte needs division.
  const ShortStr blank(" ");
  // Half the divisor is added to round to nearest: 8 pixels at scale 40896 are 12.8 units, kept as
  // 13.
  if (v.scaleX != 0)
    v.charWidthTek =
        uint16_t((uint32_t(GraphicsTextWidth(blank)) * 65536 + v.scaleX / 2) / v.scaleX);
  if (v.scaleY != 0)
    v.charHeightTek =
        uint16_t((uint32_t(GraphicsTextHeight(blank)) * 65536 + v.scaleY / 2) / v.scaleY);
  v.graphicsReady = 1;
  v.graphicsOn = 1;
}

// Only the display is left: scales, mode and positions stay for the next visit. Clearing
// graphicsShown makes the next TurnGraphicsOn feed its GS again.
void LeaveGraphics() {
  if (!graphicsMode) return;
  graphicsMode = 0;
  graphicsShown = 0;
  v.graphicsOn = 0;
  GraphicsLeave();
}

void TurnGraphicsOn() {
  graphicsMode = 1;
  if (graphicsShown == graphicsMode) return;
  graphicsShown = graphicsMode;
  uint8_t gs = kGs, failed = 0;
  VectorDecode(gs, failed);
}

PixelPoint TekToScreen(TekPoint p) {
  // 64-bit products: the alpha cursor may stand anywhere in its 16-bit range.
  int64_t x = (int64_t(p.x) * v.scaleX) >> 16;
  // The screen's y runs downwards: with maxYPixel 479 and scaleY 40245, y = 750 lands on pixel row
  // 19.
  int64_t y = int64_t(v.maxYPixel) - ((int64_t(p.y) * v.scaleY) >> 16);
  return {int16_t(x), int16_t(y)};
}

TekPoint ScreenToTek(PixelPoint p) {
  if (v.scaleX == 0 || v.scaleY == 0) return {};
  // The added half pixel offsets the rounding down in TekToScreen: at scale 40896 pixel 100 gives
  // 161, which maps back to 100; without it, 160 would map to 99.
  int64_t x = (int64_t(p.x) * 65536 + 32768) / v.scaleX;
  int64_t y = ((int64_t(v.maxYPixel) - p.y) * 65536 + 32768) / v.scaleY;
  return {int16_t(x), int16_t(y)};
}

void QueueGinReport(uint8_t c, TekPoint p) {
  ShortStr r;
  r.Append(char(c));
  // Each half is five bits with 20h set, so no control code can arise: x = 485 goes out as 2Fh,
  // 25h.
  r.Append(char(((p.x >> 5) & 0x1F) | 0x20));
  r.Append(char((p.x & 0x1F) | 0x20));
  r.Append(char(((p.y >> 5) & 0x1F) | 0x20));
  r.Append(char((p.y & 0x1F) | 0x20));
  r.Append('\r');
  QueueReply(r);
}
