#include "terminal/status_line.h"

#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "platform/keys.h"
#include "serial/serial.h"
#include "terminal/graphics/vector.h"
#include "terminal/printing.h"
#include "terminal/terminal_state.h"

namespace {

TerminalModeState& ts = terminalState;

const char* PrintStateText(uint16_t request) {
  switch (request) {
    case 1: return "PRINT R   ";
    case 2: return "PRINT R+FF";
    case 3: return "  PRINT   ";
    case 4: return "PRINT ALL ";
    default: return nullptr;
  }
}

// The flags a redraw of row 25 puts back from statusSave must be the ones in force now,
// not those of when the row was saved: a stale "SEIS" or a lost "PRINT ALL" would
// mislead. So a flag written on its own goes into the saved row as well.
void KeepInStatusSave(uint16_t x, uint16_t count) {
  ReadScreen(ts.statusSave + x - 1, count, x, 25);
}

}  // namespace

void ShowPrintState() {
  if (printRequest == ts.shownPrintState) return;
  // A GS from the host asks for the vector-graphics mode in bit 15.
  if (printRequest & 0x8000) {
    printRequest = uint16_t(printRequest & 0x7FFF);
    TurnGraphicsOn();
  }
  RefreshHook();
  const char* text = PrintStateText(printRequest);
  if (text)
    WriteTextAt(1, 25, uiAttributes.attrReverse, text, 0);
  else
    WriteTextAt(1, 25, uiAttributes.attrNormal, "          ", 0);
  KeepInStatusSave(1, 10);
  if (!PrinterControllerOn()) savedState.printerBuffer.clear();
  ts.shownPrintState = printRequest;
}

void ForceStatusRedraw() {
  ts.shownPrintState = 0xFFFF;
  ts.shownHostXoff = 0xFF;
}

void ShowHostXoff() {
  ts.shownHostXoff = hostXoff;
  if (ts.shownHostXoff == 1)
    WriteTextAt(75, 25, uiAttributes.attrReverse, "SEIS", 0);
  else
    WriteTextAt(75, 25, uiAttributes.attrNormal, "    ", 0);
  KeepInStatusSave(75, 4);
}

void ShowFileFlags() {
  RefreshHook();
  if (graphicsMode) return;
  WriteScreen(ts.statusSave, kScreenCols, 1, 25);
  if (SendingFile())
    WriteTextAt(73, 25, uiAttributes.attrReverse, "R", 0);
  else
    WriteTextAt(73, 25, uiAttributes.attrNormal, " ", 0);
  const bool capturing = savedState.captureOpen && savedState.capturing;
  // "w" only for capturing as shown; a file opened with neither mode still shows "W",
  // so the user sees that writing is on even though nothing goes into it.
  if (capturing && savedState.captureAsShown)
    WriteTextAt(74, 25, uiAttributes.attrReverse, "w", 0);
  else if (capturing)
    WriteTextAt(74, 25, uiAttributes.attrReverse, "W", 0);
  else
    WriteTextAt(74, 25, uiAttributes.attrNormal, " ", 0);
  ReadScreen(ts.statusSave, kScreenCols, 1, 25);
}

void StatusPrompt(const ShortStr& text) {
  WriteTextAt(1, 25, uiAttributes.attrReverse, text, 0);
  lastKey = WaitTerminalInput();
  WriteScreen(ts.statusSave, 30, 1, 25);
}

int AskChoice(const ShortStr& prompt) {
  ClearToEol(1, 25);
  WriteTextAt(1, 25, uiAttributes.attrBright, prompt, 1);
  for (;;) {
    WaitKey(lastKey);
    if (lastKey == kKeyAltX) return 0;
    uint8_t c = uint8_t(lastKey & 0xFF);
    if (c >= '1' && c <= '3') return c - '0';
    if (c == '0') return 0;
  }
}
