// The vector-graphics mode of terminal mode: a Tektronix 4010-style picture in a 1024 x 780
// point space (y upwards), vectors sent as coordinate byte groups, alpha text on the same
// picture, the GIN crosshair whose position goes back to the host, and the position report.
// The interpreter flags GS in bit 15 of printRequest; terminal mode then calls
// TurnGraphicsOn, and from there on gives every byte from the host to VectorDecode until
// LeaveGraphics (ALT-I, end of terminal mode).
#pragma once
#include <cstdint>

// Terminal mode is in graphics mode. Also the engine's hold byte (SetHoldFlag): while it is
// set the engine keeps its text screen to itself.
extern uint8_t graphicsMode;
// The value of graphicsMode that ShowPrintState last acted on.
extern uint8_t graphicsShown;

struct TekPoint {
  int16_t x = 0, y = 0;
};
struct PixelPoint {
  int16_t x = 0, y = 0;
};

// The decoder's state; it lives from one visit of graphics mode to the next.
struct VectorState {
  uint8_t graphicsReady = 0;  // the display was opened once; the scale factors are known
  uint8_t graphicsOn = 0;     // the display is in graphics mode now
  uint8_t vectorMode = 0;     // vector (graph) mode; otherwise alpha mode
  uint8_t escPending = 0;     // an ESC came: the next control byte is its command
  uint8_t penDown = 0;        // the next complete address draws; false right after GS
  uint8_t expectTag = 0;      // 0, 8, 10h or 18h: which coordinate byte may come next
  uint8_t hiY = 0x20, loY = 0x60, hiX = 0x20, loX = 0x40, extra = 0;
  TekPoint alphaPos{0, 750};
  PixelPoint beam;
  uint16_t scaleX = 0, scaleY = 0;  // pixels per vector unit, 16 fraction bits
  uint16_t maxYPixel = 0;
  uint16_t charWidthTek = 0, charHeightTek = 0;
  uint16_t cursorStep = 1;  // GIN crosshair pixels per key, 1..100
  uint8_t crosshairReady = 0;
  uint8_t mousePresent = 0;
};
extern VectorState vectorState;

// Start values of every variable above (program start, tests).
void ResetVectorGraphics();

// One byte from the host. b is left as it is for text and most alpha-mode controls and set
// to 0 for the bytes the decoder consumed. failed: the graphics display could not be opened.
void VectorDecode(uint8_t& b, uint8_t& failed);
void EnterGraphics(uint8_t& failed);
void LeaveGraphics();
// ShowPrintState's part: graphics mode on, and the first time a GS for the decoder.
void TurnGraphicsOn();

PixelPoint TekToScreen(TekPoint p);
TekPoint ScreenToTek(PixelPoint p);
// c, HiX, LoX, HiY, LoY, CR as a reply to the host.
void QueueGinReport(uint8_t c, TekPoint p);
// The crosshair at point until a key with a character ends it; key is that key word (or
// ALT-X, which ends it without a report).
void GinCursor(PixelPoint& point, uint16_t& key);
