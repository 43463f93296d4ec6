#include "terminal/dump.h"

#include "core/ui.h"
#include "engine/engine.h"
#include "platform/keys.h"
#include "terminal/capture.h"
#include "terminal/graphics/vector.h"
#include "terminal/scrollback.h"
#include "terminal/status_line.h"
#include "terminal/terminal_state.h"

namespace {

constexpr int kKeptStatusCells = 40;
constexpr int kLineChars = kLineBytes / 2;

// The lines from p to end. Positions step by whole lines, so a distance that is not a
// whole number of lines means the view was moved past the end of the live screen; the
// dump is then the screen in view, rather than a walk around the whole ring.
int LinesBetween(uint16_t p, uint16_t end) {
  const uint16_t distance = uint16_t(end - p);
  if (distance % kLineBytes != 0) return kScreenBytes / kLineBytes;
  return distance / kLineBytes;
}

// Characters up to the last one that is not a blank, CR or NUL.
int LineLength(const uint8_t* cells) {
  int length = kLineChars;
  while (length > 0) {
    const uint8_t c = cells[2 * (length - 1)];
    if (c != ' ' && c != '\r' && c != 0) break;
    --length;
  }
  return length;
}

bool WriteLine(const uint8_t* cells) {
  bool failed = false;
  const int length = LineLength(cells);
  for (int i = 0; i < length && !failed; ++i) WriteCaptureByte(cells[2 * i], failed);
  if (!failed) WriteCaptureByte('\r', failed);
  if (!failed) WriteCaptureByte('\n', failed);
  return !failed;
}

}  // namespace

void DumpToCapture(uint16_t fromPos, uint16_t screenPos) {
  lastKey = 0;
  if (graphicsMode) return;
  if (!CaptureFileOpen()) {
    FeedString("\a");
    return;
  }
  uint16_t kept[kKeptStatusCells];
  ReadScreen(kept, kKeptStatusCells, 1, 25);
  WriteTextAt(1, 25, uiAttributes.attrReverse, " TIEDOSTOON ", 0);
  const int lines = LinesBetween(fromPos, uint16_t(screenPos + kScreenBytes));
  uint16_t p = fromPos;
  for (int i = 0; i < lines; ++i, p = uint16_t(p + kLineBytes)) {
    uint8_t cells[kLineBytes];
    RingRead(p, cells, kLineBytes);
    if (!WriteLine(cells)) {
      // ALT-X answered the I/O error notice: it ends terminal mode, as it does here.
      if (lastKey == kKeyAltX) return;
      break;
    }
    // The first key pressed meanwhile is kept for the terminal; ALT-X ends it at once.
    if (lastKey == 0) NextInput(lastKey);
    if (lastKey == kKeyAltX) return;
  }
  bool failed;
  FlushCaptureFile(failed);
  if (failed && lastKey == kKeyAltX) return;
  WriteScreen(kept, kKeptStatusCells, 1, 25);
  if (terminalState.viewingHistory) StatusPrompt(" RULLAA ");
}

void DumpScreenCommand() { DumpToCapture(ringPos, ringPos); }

void DumpScrollbackCommand() { DumpToCapture(ringPos, ringLive); }
