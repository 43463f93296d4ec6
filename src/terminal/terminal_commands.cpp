#include "terminal/terminal_commands.h"

#include "core/help_screens.h"
#include "core/key_help.h"
#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "platform/keys.h"
#include "serial/serial.h"
#include "terminal/capture.h"
#include "terminal/dump.h"
#include "terminal/graphics/vector.h"
#include "terminal/scrollback.h"
#include "terminal/status_line.h"
#include "terminal/terminal_kermit.h"
#include "terminal/terminal_screen.h"
#include "terminal/terminal_state.h"
#include "terminal/upload.h"

namespace {

TerminalModeState& ts = terminalState;

void ClearUnlessAltX() {
  if (lastKey != kKeyAltX) lastKey = 0;
}

void EndTerminalMode() {}  // lastKey stays ALT-X: the main loop ends

void ToggleLocalMode() {
  savedState.localMode = savedState.localMode ? 0 : 1;
  RedrawTerminal();
}

void ResetTerminal() {
  LeaveGraphics();
  FeedString("\x1B" "c");
  hostXoff = 0;
  SaveTerminalScreen();
  RedrawTerminal();
}

void SendBreak() {
  SerialSendBreak(0);
  hostXoff = 0;
  ClearUnlessAltX();
}

// Stops reading the line until a key comes; that key is then handled as input.
void HoldScreen() { StatusPrompt(" ODOTAN "); }

void FlushLine() {
  SerialFlushInput();
  ClearUnlessAltX();
}

void TogglePrintRequest() {
  printRequest = printRequest == 0 ? 3 : 0;
  ClearUnlessAltX();
}

void ShowTerminalHelp() {
  if (graphicsMode) {
    lastKey = 0;
    return;
  }
  SetCursorShape(8, 7);
  ClearScreen();
  DrawTerminalHelp();
  DrawKeyHelpPage();
  const uint8_t attr = uiAttributes.attrNormal;
  auto named = [&](uint16_t x, uint16_t y, const char* tag, const ShortStr& name) {
    ShortStr text = tag;
    text.Append(name.view());
    WriteTextAt(x, y, attr, text, 0);
  };
  if (savedState.captureOpen) named(1, 1, "W: ", savedState.captureName);
  if (savedState.sendOpen) named(40, 1, "R: ", savedState.sendName);
  if (!savedState.kermitSendName.empty()) named(40, 2, "V: ", savedState.kermitSendName);
  do {
    lastKey = WaitTerminalInput();
  } while (lastKey == AltLetterKey('H'));
  if (lastKey != kKeyAltX) {
    ShowScreenFromRing();
    RestoreState(savedState.engineState);
  }
}

void ScrollBy(int16_t bytes) { ts.scrollStep = bytes; }
void ScrollToLive() {
  ts.scrollStep = 0;
  ringPos = ringLive;
  ts.linesBack = 0;
}

struct TerminalCommand {
  uint8_t scan;
  void (*run)();
};

// Scan codes: ALT-X 2D, ALT-L 26, ALT-I 17, ALT-B 30, ALT-S 1F, ALT-F 21, ALT-P 19,
// ALT-H 23; Ctrl-Home 77, Ctrl-PgUp 84, Ctrl-Left 73, Ctrl-Right 74, Ctrl-PgDn 76,
// Ctrl-End 75.
const TerminalCommand kTerminalCommands[] = {
    {0x2D, EndTerminalMode},
    {0x26, ToggleLocalMode},
    {0x17, ResetTerminal},
    {0x30, SendBreak},
    {0x1F, HoldScreen},
    {0x21, FlushLine},
    {0x19, TogglePrintRequest},
    {0x23, ShowTerminalHelp},
    {0x18, OpenFileCommand},
    {0x2E, CloseFileCommand},
    {0x11, ToggleCaptureCommand},
    {0x13, ToggleSendingCommand},
    {0x32, SendMacroCommand},
    {0x20, DumpScreenCommand},
    {0x12, DumpScrollbackCommand},
    {0x15, FinishFromTerminal},      // ALT-Y
    {0x2F, AskAndSendFromTerminal},  // ALT-V
    {0x77, [] { ScrollBy(-19200); }},
    {0x84, [] { ScrollBy(-3840); }},
    {0x73, [] { ScrollBy(-160); }},
    {0x74, [] { ScrollBy(160); }},
    {0x76, [] { ScrollBy(3840); }},
    {0x75, ScrollToLive},
};

}  // namespace

void RunTerminalCommand(uint16_t key) {
  const uint8_t scan = uint8_t(key >> 8);
  for (const auto& command : kTerminalCommands) {
    if (command.scan == scan) {
      command.run();
      return;
    }
  }
  lastKey = 0;
}
