#include "shell/startup.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "core/conversion.h"
#include "core/line_speed.h"
#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "kermit/commands.h"
#include "localfiles/dosfs/dosfs.h"
#include "localfiles/file_ops.h"
#include "localfiles/names.h"
#include "platform/frontend.h"
#include "serial/serial.h"
#include "shell/config_files.h"
#include "shell/options.h"
#include "shell/program_exit.h"
#include "shell/state_file.h"
#include "terminal/graphics/vector.h"
#include "terminal/scrollback.h"
#include "terminal/terminal_state.h"
#include "terminal/upload.h"

namespace {

// The command line's option strings, applied twice: before and after the state file.
std::vector<ShortStr> commandLine;
// The line's settings found when it was opened, given back at the end.
struct {
  uint32_t speed = 0;
  uint16_t dataBits = 8, stopBits = 1;
  char parity = 'N';
  bool kept = false;
} lineAtStart;

// When refusedSpeed is set: names it on row 25 with the speeds of the list on row 24, waits
// for a key and puts the screen back.
void NoticeRefusedSpeed() {
  if (refusedSpeed.empty()) return;
  uint16_t screen[2000];
  ReadScreen(screen, 2000, 1, 1);
  ShortStr list(" Nopeudet:");
  for (uint32_t baud : kLineSpeeds) {
    list.Append(' ');
    list.Append(std::to_string(baud));
  }
  ClearToEol(1, 24);
  WriteTextAt(1, 24, uiAttributes.attrNormal, list, 0);
  ClearToEol(1, 25);
  WriteTextAt(1, 25, uiAttributes.attrBright,
              Concat({" Linjanopeutta ", refusedSpeed.view().substr(0, 20),
                      " ei tueta!  Jatka painamalla jotakin !"}),
              0);
  uint16_t key = 0;
  WaitKey(key);
  WriteScreen(screen, 2000, 1, 1);
  refusedSpeed.clear();
}

void ApplyCommandLine() {
  for (const ShortStr& piece : commandLine) ParseOptionString(piece);
  ReadOptionsFiles();
}

void ReserveScrollbackOrEnd() {
  bool whole = false;
  try {
    whole = ReserveScrollback();
  } catch (const std::bad_alloc&) {
    EndProgramWithMessage("Muisti ei riit\x84 n\x84ytt\x94\x94n!");
  }
  if (!whole) {
    WriteTextAt(1, 15, uiAttributes.attrNormal, "Muisti ei riit\x84 n\x84yt\x94n rullaamiseen!", 1);
    if (frontend) frontend->Present(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

void OpenLine() {
  SerialInstall(savedState.serialPort);
  SerialGetLine(lineAtStart.speed, lineAtStart.dataBits, lineAtStart.stopBits, lineAtStart.parity);
  lineAtStart.kept = true;
  SerialSetLine(LineSpeed(), savedState.dataBits, savedState.stopBits, char(savedState.parity));
  uint32_t speed;
  uint16_t dataBits, stopBits;
  char parity;
  SerialGetLine(speed, dataBits, stopBits, parity);
  SetLineSpeed(speed);
  savedState.stopBits = stopBits;
  SetLineReport(ReportedSpeed(speed), uint8_t(dataBits), uint8_t(parity), uint8_t(stopBits));
}

}  // namespace

void ReadStartDirectory() {
  if (DosGetCurrentDirectory(0, startDirectory) != kDosOk) {
    bool failed;
    IOErrorNotice(failed);
  }
  TakeDosError();
}

void ChangeToStartDirectory() {
  bool failed;
  ChangeDirectory(startDirectory, failed);  // and its drive: back from another drive too
  TakeDosError();
}

ShortStr BuildDate() {
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char* date = __DATE__;  // "Mmm dd yyyy"
  int month = 1;
  for (int i = 0; i < 12; ++i)
    if (std::strncmp(date, months[i], 3) == 0) month = i + 1;
  int day = std::atoi(date + 4);
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d.%s", day, month, date + 7);
  return ShortStr(text);
}

void SelectAlphabet() {
  if (savedState.usAscii == 1) {
    UseUsAscii();
    alphabetText = "USA-ASCII";
  } else {
    UseFinnishAscii();
    alphabetText = "SUOMI-ASCII";
  }
}

void InitShellUnit() {
  InitSavedState();
  stateFileTarget = StateFileTarget{};
  refusedSpeed.clear();
}

void StartUp(const ShortStr& date, const ShortStr& name, const std::vector<std::string>& args) {
  SavedState& s = savedState;
  // 1. Banner.
  ClearScreen();
  WriteTextAt(35, 12, uiAttributes.attrNormal, "Z A N T O", 0);
  WriteTextAt(35, 13, uiAttributes.attrNormal, date, 0);
  // 2, 3. What the options do not cover.
  ReadStartDirectory();
  terminalType = 0;
  s.hostType = 0;
  stateFileName.clear();
  s.debugLineChange = 2;
  s.debugKeyboard = 0;
  s.startMark = 1;
  s.stateSignature = "XXXXXXXXXX";
  // 4-7. The option sources up to the command line.
  ParseOptionString(kDefaultOptionString);
  ShortStr programPath = ProgramPath();
  if (!programPath.empty()) {
    // The program's file name has no extension here, so SplitPath would take it for a
    // directory: give it the path up to the last backslash.
    std::string_view path = programPath.view();
    programPath = ShortStr(path.substr(0, path.rfind('\\') + 1));
    ShortStr drive, directory, mask;
    SplitPath(programPath, drive, directory, mask, '\\');
    homeDirectory = drive;
    homeDirectory.Append(directory.view());
  }
  ShortStr prefix = name;
  prefix.Append('=');
  ParseOptionString(GetEnvironmentValue(prefix));
  ReadOptionsFiles();
  commandLine = CommandLineText(args);
  ApplyCommandLine();
  // 8. The engine, with ALT-Z as the quit key.
  InitEngine();
  SetHotKey(kKeyAltZ, kKeyAltX, quitFlag);
  SaveState(s.engineState);
  SetHoldFlag(terminalState.leftSet, graphicsMode);
  // 9. Configuration files.
  LoadAttributeFile();
  LoadKeyboardFile();
  // 10. Scrollback.
  ReserveScrollbackOrEnd();
  // 11. Host words.
  rxRing.rxReadIndex = 0;
  rxRing.rxWriteIndex = 0;
  hostXoff = 0;
  SetHostVariables(printRequest, printFirstRow, printLastRow, noLocalEcho);
  printRequest = printFirstRow = printLastRow = 0;
  SaveState(s.engineState);
  // 12. The state file.
  bool stateTaken = false;
  if (!stateFileName.empty())
    stateTaken = ReadStateFile();  // which applies the start values if not
  else
    ApplyStateStartValues();
  if (!stateTaken || s.screenCount == 0) {
    ClearScreen();
    SaveScreenToRing();
  }
  // 13. Settings that the engine holds.
  DeriveUiAttributes();
  SelectBuiltInPair(char(s.conversionMode));
  SetUpdateStyle(s.scrollMode);
  RestoreState(s.engineState);
  // 14. The command line overrides the state file.
  ApplyCommandLine();
  NoticeRefusedSpeed();
  // 15. The line.
  OpenLine();
  // 16, 17.
  SelectAlphabet();
  SaveState(s.engineState);
}

void ShutDown() {
  // 1, 2. The state, then the files it names as open.
  if (!stateFileName.empty()) WriteStateFile();  // at the path found at the start
  CloseNameFile();
  CloseTerminalFiles();
  // 3. The line gets back what it had.
  if (lineAtStart.kept) {
    SerialSetLine(lineAtStart.speed, lineAtStart.dataBits, lineAtStart.stopBits,
                  lineAtStart.parity);
    lineAtStart.kept = false;
  }
  SerialUninstall();
  // 4.
  ClearScreen();
  WriteTextAt(1, 10, uiAttributes.attrNormal, kEndMessage, 1);
}
