/*
 * Turns raw host bytes into visible text for terminal types 1 to 3 and readies the screen for
 * them. Types 1 and 2 feed their text through the engine, while type 3 writes a glyph directly.
 * Line breaks come from debugLineChange, not from the bytes themselves.
 */
#include "terminal/debug_display.h"

#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "terminal/status_line.h"

ShortStr DebugDisplayText(int type, uint8_t b) {
  static const char kHex[] = "0123456789ABCDEF";
  ShortStr s;
  if (type == 1) {
    s.Append(kHex[b >> 4]);
    s.Append(kHex[b & 15]);
    s.Append("  ");
  } else if (type == 2) {
    if (b < 0x20) {
      s.Append('^');
      s.Append(char(b + 0x40));
    } else if (b >= 0x80 && b <= 0x9F) {
      // 0x9B becomes "`[", as 0x1B becomes "^[" above.
      s.Append('`');
      s.Append(char(b - 0x40));
    } else {
      s.Append(char(b));
    }
  }
  return s;
}

void DebugDisplayByte(int type, uint8_t b) {
  if (type == 1 || type == 2) {
    FeedString(DebugDisplayText(type, b));
  } else if (type == 3 && b != '\r' && b != '\n') {
    // CR and LF draw no glyph here, but still reach the line-change test below.
    ShortStr glyph;
    glyph.Append(char(b));
    WriteTextAt(0, 0, uiAttributes.attrNormal, glyph, 1);
  }
  savedState.debugAfterCr = b == '\r' ? 1 : 0;
  // Tested after the byte is shown, so its own text ends the old line.
  if ((savedState.debugLineChange == 1 && b == '\r') ||
      (savedState.debugLineChange == 2 && b == '\n'))
    FeedString("\r\n");
}

namespace {
constexpr uint16_t kLastField = 77;
}  // namespace

const char* TerminalName(int type) {
  static const char* const kNames[] = {"ZANTO", "HEXDUMP", "N\x84yt\x84 CTLR-koodit", "Teletype"};
  return (type >= 0 && type <= 3) ? kNames[type] : kNames[0];
}

void PrepareDebugScreen(int type) {
  ShortStr banner = " ";
  banner.Append(TerminalName(type));
  banner.Append(kTerminalBanner);
  WriteTextAt(20, 25, uiAttributes.attrBright, banner, 0);
  ResetRendition();
  if (type == 1 || type == 2) {
    uint16_t x, y;
    GetCursor(x, y);
    if ((x - 1) % 4 != 0) {
      // Rounds up to the next field start: x = 6 gives 9, x = 78 gives 81.
      const uint16_t field = uint16_t(((x - 1 + 3) / 4) * 4 + 1);
      // Past the row's last field (77) the next field is the first of the next row; the
      // column would only be clamped to 80, and every field after it would straddle two.
      if (field > kLastField)
        FeedString("\r\n");
      else
        MoveCursorTo(field, y);
    }
  }
}
