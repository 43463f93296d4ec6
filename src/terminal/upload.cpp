#include "terminal/upload.h"

#include "core/conversion.h"
#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "localfiles/dosfs/dosfs.h"
#include "localfiles/file_list_screen.h"
#include "localfiles/file_ops.h"
#include "localfiles/name_prompt.h"
#include "platform/keys.h"
#include "serial/serial.h"
#include "terminal/capture.h"
#include "terminal/file_notices.h"
#include "terminal/graphics/vector.h"
#include "terminal/scrollback.h"
#include "terminal/status_line.h"

int sendHandle = -1;

namespace {

// The PC-to-host table the send file's bytes go through (BuildUploadTable).
ConversionTable uploadTable = TransferTable(ShortStr(), ShortStr());

constexpr const char* kListTitle = "Valitse levylt\x84 siirrett\x84v\x84 tiedosto!";
constexpr const char* kMacroPrompt = "Valitse l\x84hetett\x84v\x84 makrotiedosto!";
constexpr const char* kModePrompt =
    "Valitse: 1 = riveitt\x84in 2 = kaikki kerralla 3 = pys\x84hdy CR jatka LF";
constexpr const char* kKermitPrompt = "Valitse siirrett\x84v\x84 tiedosto";

// The answer keys of " Avaa (W/R) ?" and " Sulje (W/R) ?", by scan code.
constexpr uint8_t kScanW = 0x11, kScanR = 0x13, kScanM = 0x32;

bool SendFileOpen() { return savedState.sendOpen && sendHandle >= 0; }

// The name prompt of a macro, or the disk list for kind R. false when nothing is to be
// opened (ALT-X, or no name).
bool ChooseSendName(char kind) {
  SavedState& s = savedState;
  if (kind == 'R') {
    ShortStr chosen;
    FileListScreen(chosen, kListTitle, uint16_t(s.nameSource));
    // ALT-X leaves the list empty-handed; the old name stays the default.
    if (lastKey != kKeyAltX) s.sendName = chosen;
    ShowScreenFromRing();
  } else {
    ClearToEol(1, 25);
    PromptField(kMacroPrompt, s.sendName, s.sendName, s.sendName, lastKey);
    // A macro starts at once.
    if (lastKey != kKeyAltX) s.sending = 1;
  }
  if (lastKey == kKeyAltX) return false;
  if (s.sendName.empty()) {
    lastKey = 0;
    return false;
  }
  return true;
}

}  // namespace

void CloseSendFile() {
  SavedState& s = savedState;
  s.sending = 0;
  if (s.sendOpen) {
    if (sendHandle >= 0) {
      bool failed;
      TerminalFileResult(DosClose(sendHandle), failed);
    }
    s.sendOpen = 0;
  }
  sendHandle = -1;
  ShowFileFlags();
}

void OpenSendFile(char kind) {
  SavedState& s = savedState;
  if (kind >= 'a' && kind <= 'z') kind = char(kind - 'a' + 'A');
  if (NoFilePromptInGraphics()) return;
  CloseSendFile();
  if (ChooseSendName(kind)) {
    bool failed = false;
    TerminalFileResult(DosOpen(s.sendName, kDosReadOnly, sendHandle), failed);
    if (failed) {
      sendHandle = -1;
      s.sending = 0;
      ClearKeyUnlessAltX();
    } else {
      s.sendOpen = 1;
      s.sendFilePos = 0;
      // A new file never waits for the LF that answered the last one.
      s.waitingForLf = 0;
      // A macro file keeps the mode chosen before, without asking.
      if (kind == 'R' || s.sendMode == 0) {
        const int mode = AskChoice(kModePrompt);
        if (mode == 0) {
          // A cancelled choice leaves no file open.
          CloseSendFile();
          ClearKeyUnlessAltX();
        } else {
          s.sendMode = uint16_t(mode);
        }
      }
      if (s.sendOpen) lastKey = 0;
    }
  }
  RestoreState(s.engineState);
  ShowFileFlags();
}

namespace {

// The next byte of the file as it stands on the disk; false when there is none to send now.
bool ReadSendByte(uint8_t& raw) {
  SavedState& s = savedState;
  if (!SendFileOpen()) {
    s.sending = 0;
    ShowFileFlags();
    return false;
  }
  if (hostXoff == 1) return false;
  uint32_t done = 0;
  uint16_t error = DosRead(sendHandle, &raw, 1, done);
  if (error != kDosOk) {
    bool failed;
    TerminalFileResult(error, failed);
    CloseSendFile();
    return false;
  }
  if (done == 0) {
    CloseSendFile();
    return false;
  }
  ++s.sendFilePos;
  return true;
}

}  // namespace

void BuildUploadTable() { uploadTable = TransferTable(savedState.pairPc, savedState.pairHost); }

bool UploadPending() { return savedState.sending && (!SendFileOpen() || hostXoff != 1); }

bool NextUploadByte(uint8_t& c) {
  SavedState& s = savedState;
  uint8_t raw = 0;
  if (!ReadSendByte(raw)) return false;
  c = uploadTable[raw];
  const uint16_t mode = s.sendMode;
  if (mode != 1 && mode != 3) return true;
  // The line rules look at the file's own bytes: the table turns its 1Ah into a blank.
  if (raw == '\r') {
    s.sending = 0;
    if (mode == 3) s.waitingForLf = 1;
    ShowFileFlags();
    return true;
  }
  return raw != '\n' && raw != 0x1A;
}

void OpenFileCommand() {
  StatusPrompt(" Avaa (W/R) ?");
  switch (uint8_t(lastKey >> 8)) {
    case kScanW:
      // Only this name prompt is left by ALT-X without leaving terminal mode.
      OpenCaptureFile();
      lastKey = 0;
      break;
    case kScanR:
      OpenSendFile('R');
      ClearKeyUnlessAltX();
      break;
    case kScanM:
      OpenSendFile('M');
      ClearKeyUnlessAltX();
      break;
    default: break;  // handled as input by the main loop
  }
}

void CloseFileCommand() {
  StatusPrompt(" Sulje (W/R) ?");
  switch (uint8_t(lastKey >> 8)) {
    case kScanR:
    case kScanM:
      CloseSendFile();
      ClearKeyUnlessAltX();
      break;
    case kScanW:
      CloseCaptureFile();
      ClearKeyUnlessAltX();
      break;
    default: break;
  }
}

void ToggleSendingCommand() {
  SavedState& s = savedState;
  const bool wasOpen = SendFileOpen();
  if (!wasOpen) OpenSendFile('M');
  if (SendFileOpen()) {
    // A file opened by this ALT-R starts at once, as ALT-M's does; a second ALT-R to start
    // it would only surprise.
    if (wasOpen) s.sending = s.sending ? 0 : 1;
    s.waitingForLf = 0;
    ShowFileFlags();
  } else if (!graphicsMode) {  // in graphics mode the open has rung it
    FeedString("\a");
  }
  ClearKeyUnlessAltX();
}

void SendMacroCommand() { OpenSendFile('M'); }

void AskKermitSendName() {
  SavedState& s = savedState;
  ClearToEol(1, 25);
  PromptField(kKermitPrompt, s.kermitSendName, s.kermitSendName, s.kermitSendName, lastKey);
  RestoreState(s.engineState);
}

void ReopenTerminalFiles() {
  SavedState& s = savedState;
  bool failed = false;
  sendHandle = -1;
  captureHandle = -1;
  if (s.sendOpen) {
    ReopenAt(sendHandle, s.sendName, int64_t(uint32_t(s.sendFilePos)), failed, kDosReadOnly);
    if (failed) s.sendOpen = s.sending = s.waitingForLf = 0;
  } else {
    s.sending = s.waitingForLf = 0;
  }
  if (s.captureOpen) {
    ReopenAt(captureHandle, s.captureName, -1, failed);
    if (failed) s.captureOpen = 0;
  }
  if (!s.captureOpen) s.capturing = s.captureAll = s.captureAsShown = 0;
  // A file that is gone is simply closed at start; there is no notice to show it.
  pendingDosError = 0;
  TakeDosError();
}

void CloseTerminalFiles() {
  CloseCaptureFile();
  CloseSendFile();
}
