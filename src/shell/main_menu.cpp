// The main menu: the hub from which each key runs one subsystem to its end.
#include <string>

#include "core/conversion.h"
#include "core/line_speed.h"
#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "hostfiles/host_file_manager.h"
#include "kermit/commands.h"
#include "localfiles/file_list_screen.h"
#include "platform/keys.h"
#include "shell/conversion_menu.h"
#include "shell/debug_menu.h"
#include "shell/settings_menu.h"
#include "shell/startup.h"
#include "shell/state_file.h"
#include "terminal/terminal_mode.h"

namespace {

// Both negative results, from ALT-X and from "0", lead straight back to the main menu.
void DebugTerminals() {
  int16_t type = DebugTerminalMenu();
  if (type >= 0) TerminalMode(type);
}

enum class Direction { kSend, kGet };

// The main menu's "3" to "6": the transfer conversion (none for binary, PC to host for
// sending text, host to PC for receiving it), the command, then terminal mode unless the
// command ended with ALT-X.
void MenuTransfer(Direction direction, bool text) {
  const ShortStr& pc = savedState.pairPc;
  const ShortStr& host = savedState.pairHost;
  if (!text)
    BuildTransferTable(ShortStr(), ShortStr());
  else if (direction == Direction::kSend)
    BuildTransferTable(pc, host);
  else
    BuildTransferTable(host, pc);
  const ShortStr fileType(text ? kFileTypeAscii : kFileTypeBinary);
  if (direction == Direction::kSend)
    SendFiles(fileType, ShortStr());
  else
    GetFiles(fileType, ShortStr(), AskHostName);
  if (lastKey != kKeyAltX) TerminalMode(0);
}

void Settings() {
  RestoreState(savedState.engineState);
  uint16_t x, y;
  GetCursor(x, y);
  SettingsMenu();
  // A state file named here is found from where the program is now, once.
  if (!(stateFileTarget.name == stateFileName)) ResolveStateFile();
  MoveCursorTo(x, y);
  SaveState(savedState.engineState);
}

struct MenuAction {
  char key;
  void (*run)();
};

// What each key runs; a subsystem adds its key here when it lands. "0" ends the loop and
// needs no entry; a key of the key set without an entry only redraws the menu.
const MenuAction kActions[] = {
    {'1', [] { TerminalMode(0); }},
    {'2', Settings},
    {'3', [] { MenuTransfer(Direction::kSend, false); }},
    {'4', [] { MenuTransfer(Direction::kSend, true); }},
    {'5', [] { MenuTransfer(Direction::kGet, false); }},
    {'6', [] { MenuTransfer(Direction::kGet, true); }},
    {'D', DebugTerminals},
    {'M', ConversionMenu},
    {'L', LocalFileManager},
    {'V',
     [] {
       if (MenuHostFiles()) TerminalMode(0);
     }},
    {'.', ChangeToStartDirectory},
    {'=', ReadStartDirectory},
};

// The keys MainMenu lets through. A key that is in kActions but not here is never run, so a new
// one must be added to both.
constexpr std::string_view kMenuKeys = ".0123456=DLMV";

struct MenuRow {
  uint16_t row;
  const char* text;
};
const MenuRow kRows[] = {
    {5, "0 = LOPPU "},
    {7, "1 = P\x84\x84teohjelma"},
    {9, "2 = Linja- ja p\x84\x84teparametrien asetus"},
    {11, "3 = L\x84het\x84 mikrolta bin\x84\x84ritiedosto(t) (ei muunnosta)"},
    {12, "4 = L\x84het\x84 mikrolta ASCII-tiedosto(t)  (muunnos)"},
    {14, "5 = Lue p\x84\x84koneelta bin\x84\x84ritiedosto(t) (ei muunnosta)"},
    {15, "6 = Lue p\x84\x84koneelta ASCII-tiedosto(t)  (muunnos)"},
    {17, "M = vaihda tiedonsiirtomuunnos mikro <--> p\x84\x84kone"},
    {19, "D = Debug p\x84\x84te-emulointi"},
    {21, "L = Levytiedostojen k\x84sittely"},
    {22, "V = P\x84\x84koneen tiedostojen k\x84sittely"},
    {25, "ZANTO  -  DEC-p\x84\x84te, Kermit ja tiedostot VMS-koneille"},
};

ShortStr StatusLine() {
  const SavedState& s = savedState;
  std::string t =
      "COM" + std::to_string(uint16_t(s.serialPort)) + " Linja: " + std::to_string(LineSpeed()) +
      " " + std::to_string(uint16_t(s.dataBits)) + " " + std::to_string(uint16_t(s.stopBits)) +
      " " + char(s.parity) + " " + (noLocalEcho == 1 ? "ei kaikua" : "paikalliskaiku") + " " +
      alphabetText.str() + "   " + char(s.conversionMode) + ": " +
      char(s.pairPc.empty() ? ' ' : s.pairPc[1]) + " <--> " +
      char(s.pairHost.empty() ? ' ' : s.pairHost[1]) + "   " + (s.hostType == 0 ? "VAX" : "muut");
  return ShortStr(t);
}

void DrawMenu() {
  SetCursorShape(8, 7);
  ClearScreen();
  WriteTextAt(1, 1, uiAttributes.attrNormal, StatusLine(), 0);
  WriteTextAt(1, 3, uiAttributes.attrBright, "Valitse:", 0);
  for (const MenuRow& r : kRows) WriteTextAt(5, r.row, uiAttributes.attrNormal, r.text, 0);
}

// ASCII letters are enough, as kMenuKeys has no others.
uint8_t UpperCase(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

}  // namespace

void MainMenu() {
  for (;;) {
    DrawMenu();
    uint8_t key = 0;
    for (;;) {
      PollKey(lastKey);
      // Only the low byte is compared. Function keys such as F11, 8500h, have 0 there and are
      // ignored.
      key = UpperCase(uint8_t(lastKey & 0xFF));
      if (quitFlag) break;
      if (key != 0 && kMenuKeys.find(char(key)) != std::string_view::npos) break;
      // Waits only when no key was there, so unwanted keys already typed are passed over without a
      // pause.
      if (lastKey == 0) IdleUntilEvent();
    }
    if (quitFlag) return;
    // A pending copy survives only if the same key is chosen again. The comparison must come
    // before lastMenuKey is overwritten.
    if (copyPending && key != lastMenuKey) copyPending = false;
    lastMenuKey = key;
    if (key != '0') terminalType = -1;
    // Row 24 is free in kRows, so the chosen key is shown there without covering a menu line.
    WriteTextAt(5, 24, uiAttributes.attrBright, ShortStr(std::string(1, char(key))), 0);
    SetCursorShape(6, 7);
    if (key == '0') return;
    for (const MenuAction& a : kActions)
      if (a.key == char(key)) {
        a.run();
        break;
      }
    // An action may have set quitFlag; returning here avoids drawing the menu once more.
    if (quitFlag) return;
  }
}
