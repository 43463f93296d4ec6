#include "terminal/terminal_screen.h"

#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "platform/video_memory.h"
#include "serial/serial.h"
#include "terminal/debug_display.h"
#include "terminal/graphics/vector.h"
#include "terminal/scrollback.h"
#include "terminal/status_line.h"
#include "terminal/terminal_state.h"

namespace {
TerminalModeState& ts = terminalState;
}  // namespace

void SaveTerminalScreen() {
  // In graphics mode the engine holds its text screen back from the display, so the
  // display has nothing to give; the ring keeps the screen from before.
  if (!graphicsMode) SaveScreenToRing();
  SaveState(savedState.engineState);
}

void RedrawTerminal() {
  const int type = terminalType;
  RefreshHook();
  if (!graphicsMode) {
    ClearToEol(1, 25);
    ShowScreenFromRing();
    RestoreState(savedState.engineState);
    if (type == 0) {
      if (ts.bannerPending) WriteTextAt(25, 25, uiAttributes.attrBright, kTerminalBanner, 0);
    } else {
      PrepareDebugScreen(type);
    }
    if (savedState.localMode) WriteTextAt(15, 25, uiAttributes.attrBright, "LOCAL", 0);
  }
  lastKey = 0;
  ForceStatusRedraw();
  ShowPrintState();
  ReadScreen(ts.statusSave, kScreenCols, 1, 25);
  ShowFileFlags();
}
