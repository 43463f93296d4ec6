/*
 * Carries out terminal mode's command keys by looking the key up in one table and calling its
 * function. The functions take no arguments and answer through shared state: lastKey tells the
 * main loop what to do next, and ts.scrollStep asks RunCommandKey to move the view once the
 * command has returned. The help page stands beside the table, and a compile-time check holds the
 * ALT letters of the two together.
 */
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

// The command's own key must go, or the main loop would run it again; ALT-X must stay, because the
// loop ends on it.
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
  // Two literals, because a hex escape takes every hex digit that follows: in one piece the c
  // would become part of the number.
  FeedString(
      "\x1B"
      "c");
  // Lifts the host's hold; the main loop sees the change and blanks "SEIS" on row 25.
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

// Any request in force is dropped, the host's printer controller (4) included; only from 0 does
// the key start auto print (3).
void TogglePrintRequest() {
  printRequest = printRequest == 0 ? 3 : 0;
  ClearUnlessAltX();
}

// Column, row and text. An ALT letter added here needs an entry in kTerminalCommands as well, or
// the build stops at the static_assert.
constexpr HelpLine kTerminalHelp[] = {
    {1, 2, "Valitse:"},
    {5, 3, "ALT-B  =  l\x84het\x84 BREAK               ALT-C = sulje tiedosto (W/R)"},
    {5, 4, "ALT-F  =  tyhjenn\x84 puskuri           ALT-D = kirjoita n\x84ytt\x94 tiedostoon"},
    {5, 5, "ALT-H  =  t\x84m\x84 teksti                ALT-E = kirjoita muistia tiedostoon"},
    {5, 6, "ALT-I  =  alusta p\x84\x84te               ALT-M = l\x84het\x84 MAKRO-tiedosto"},
    {5, 7, "ALT-L  =  l\x84hetys p\x84\x84lle/pois        ALT-O = avaa tiedosto (W/R)"},
    {5, 8, "ALT-P  =  tulosta paperille          ALT-R = aloita/lopeta l\x84hett\x84minen"},
    {5, 9, "ALT-Q  =  jatka p\x84\x84te-emulointia     ALT-W = aloita/lopeta tied. kirj."},
    {5, 10,
     "ALT-S  =  pys\x84yt\x84 n\x84ytt\x94             ALT-V = l\x84het\x84 tiedosto "
     "p\x84\x84koneeseen"},
    {5, 11, "ALT-Y  =  l\x84het\x84 KERMIT-FIN paketti  ALT-U = l\x84het\x84 seuraava rivi"},
    {5, 12, "ALT-X  =  P\x8E\x8EVALINTAAN"},
};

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
  // A repeated ALT-H is swallowed, so holding the key down does not close the page and open it
  // again. Any other key stays in lastKey for the main loop.
  do { lastKey = WaitTerminalInput(); } while (lastKey == AltLetterKey('H'));
  // The page covered the text screen, so its rows come back from the image that RunCommandKey
  // saved in the ring before the command. With ALT-X terminal mode ends and nothing is put back.
  if (lastKey != kKeyAltX) {
    ShowScreenFromRing();
    RestoreState(savedState.engineState);
  }
}

// Only notes the step; RunCommandKey applies it. For -3840 linesBack grows by 24 and ringPos wraps
// as 16 bits, for example from 1000 to 62696.
void ScrollBy(int16_t bytes) { ts.scrollStep = bytes; }
void ScrollToLive() {
  // The position is set directly here, so the step that RunCommandKey adds afterwards must be 0.
  ts.scrollStep = 0;
  ringPos = ringLive;
  ts.linesBack = 0;
}

struct TerminalCommand {
  uint16_t key;
  void (*run)();
};

// Scroll steps are in bytes of the ring, 160 a line: 3840 is one screen of 24 rows and 19200 is
// five. They must be whole lines, since linesBack is counted by dividing by 160, and must fit in
// int16_t.
constexpr TerminalCommand kTerminalCommands[] = {
    {AltLetterKey('X'), EndTerminalMode},
    {AltLetterKey('L'), ToggleLocalMode},
    {AltLetterKey('I'), ResetTerminal},
    {AltLetterKey('B'), SendBreak},
    {AltLetterKey('S'), HoldScreen},
    {AltLetterKey('F'), FlushLine},
    {AltLetterKey('P'), TogglePrintRequest},
    {AltLetterKey('H'), ShowTerminalHelp},
    {AltLetterKey('O'), OpenFileCommand},
    {AltLetterKey('C'), CloseFileCommand},
    {AltLetterKey('W'), ToggleCaptureCommand},
    {AltLetterKey('R'), ToggleSendingCommand},
    {AltLetterKey('M'), SendMacroCommand},
    {AltLetterKey('D'), DumpScreenCommand},
    {AltLetterKey('E'), DumpScrollbackCommand},
    {AltLetterKey('Y'), FinishFromTerminal},
    {AltLetterKey('V'), AskAndSendFromTerminal},
    {kKeyCtrlHome, [] { ScrollBy(-19200); }},
    {kKeyCtrlPgUp, [] { ScrollBy(-3840); }},
    {kKeyCtrlLeft, [] { ScrollBy(-160); }},
    {kKeyCtrlRight, [] { ScrollBy(160); }},
    {kKeyCtrlPgDn, [] { ScrollBy(3840); }},
    {kKeyCtrlEnd, ScrollToLive},
};

// The page names ALT-Q, which has no command (it ends a hold or this page and goes back to
// the terminal with nothing sent), and ALT-U, which has none either.
static_assert(AltLettersOnPage(kTerminalHelp) ==
              (AltLettersOfTable(kTerminalCommands) | AltLettersIn("QU")));

}  // namespace

void DrawTerminalHelp() { DrawHelpPage(kTerminalHelp); }

// The first matching entry wins, so a second entry for the same key would not be reached.
void RunTerminalCommand(uint16_t key) {
  for (const auto& command : kTerminalCommands) {
    if (command.key == key) {
      command.run();
      return;
    }
  }
  // Without this the unknown key would stay in lastKey and the main loop would bring it here again
  // and again.
  lastKey = 0;
}
