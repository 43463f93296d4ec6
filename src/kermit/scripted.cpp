/*
 * Sets up program state, engine and serial line for transfers on a headless display, and answers
 * the notices that wait for a key. StartScriptedTransfers comes first: it stores the display that
 * AnswerNotices reads and installs that function as the display's dry-script handler. WaitForText
 * then reads the opened line, and StopScriptedTransfers closes it.
 */
#include "kermit/scripted.h"

#include "kermit/transfer.h"

#include "core/host_text.h"
#include "core/line_speed.h"
#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "localfiles/dosfs/dosfs.h"
#include "localfiles/name_list.h"
#include "platform/keys.h"
#include "platform/platform_options.h"
#include "platform/video_memory.h"
#include "serial/serial.h"

namespace {

HeadlessFrontend* scriptedDisplay = nullptr;
// The display's bell count at the last answer; a notice still standing on row 25 gets no second
// ESC until another bell rings.
int bellsAnswered = 0;
uint8_t hold = 0;
uint8_t leftSet[4];

}  // namespace

// The failure notice, the interrupted receive's and the lost line's (which ring) and the
// I/O error notice wait for ESC: they get it.
void AnswerNotices() {
  HeadlessFrontend& d = *scriptedDisplay;
  // Cheap tests first: this runs at every poll of the keyboard.
  if ((videoMemory.cells[0] & 0xFF) == 'I' && ScreenRow(1).rfind("IO-virhe", 0) == 0) {
    d.Press(kKeyEsc);
  } else if (d.bells > bellsAnswered && (ScreenRow(25).find("EI ONNISTUNUT") != std::string::npos ||
                                         ScreenRow(25).find("KESKEYTETTIIN") != std::string::npos ||
                                         ScreenRow(25).rfind(" Linja ", 0) == 0)) {
    bellsAnswered = d.bells;
    d.Press(kKeyEsc);
  }
}

void StartScriptedTransfers(HeadlessFrontend& display, const ScriptedLine& s) {
  // Closes a line left open by an earlier start before the settings change.
  StopScriptedTransfers();
  InitSavedState();
  savedState.lineSpeed = 19200;
  savedState.dataBits = uint16_t(s.dataBits);
  savedState.stopBits = 1;
  savedState.parity = uint8_t(s.parity);
  savedState.hostType = s.hostType;
  savedState.serialPort = 1;
  savedState.nameSource = 1;
  ClearNameList();
  savedState.cutCharacters = ShortStr(";");
  savedState.conversionMode = uint8_t(s.conversionMode);
  scriptedDisplay = &display;
  ResetTransferState();
  transferState.unattended = true;
  // Bells rung before this start are not taken for new notices.
  bellsAnswered = display.bells;
  if (!display.onScriptDry) display.onScriptDry = AnswerNotices;
  frontend = &display;
  InitEngine();
  SetHostVariables(printRequest, printFirstRow, printLastRow, noLocalEcho);
  SetHoldFlag(leftSet, hold);
  DeriveUiAttributes();
  InitDosfs();
  // WaitForText judges by lastKey, so an old ALT-X must not remain.
  lastKey = 0;
  // Index 0 belongs to port 1, installed next.
  platformOptions.com[0] = s.line;
  SerialInstall(1);
  SerialSetLine(LineSpeed(), savedState.dataBits, savedState.stopBits, char(savedState.parity));
}

void StopScriptedTransfers() {
  if (SerialInstalled()) SerialUninstall();
}

bool WaitForText(const std::string& text) {
  bool seen = false;
  SendAndWait(ShortStr(), ShortStr(text), lastKey, 0xFF, seen, 0);
  // Any key but ALT-X, or none, gives true.
  return lastKey != kKeyAltX;
}
