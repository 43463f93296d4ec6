#include "terminal/capture.h"

#include <algorithm>
#include <cstring>

#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "localfiles/dosfs/dosfs.h"
#include "localfiles/file_ops.h"
#include "localfiles/name_prompt.h"
#include "platform/keys.h"
#include "terminal/file_notices.h"
#include "terminal/graphics/vector.h"
#include "terminal/status_line.h"

int captureHandle = -1;

namespace {

constexpr const char* kNamePrompt = "Tiedosto: ";
constexpr const char* kExistsPrompt =
    " Tiedosto on jo! 1 = jatketaan per\x84\x84n, 2 = kirjoitetaan p\x84\x84lle ";
constexpr const char* kModePrompt = "Valitse: 1 = kaikki 2 = sama kuin n\x84ytt\x94\x94n ";

// Bytes on their way to the capture file. They are written when terminal mode's loop
// begins its next pass (FlushCaptureFile), when a dump ends, before the file closes, and
// whenever a block has gathered: a host that streams into the file then costs a write a
// burst, not a write a byte.
constexpr size_t kCaptureBlock = 4096;
uint8_t captureBuffer[kCaptureBlock];
size_t captureWaiting = 0;

// Closes a handle of ours; a failed close is told by the I/O error notice.
void CloseHandle(int& handle) {
  if (handle < 0) return;
  bool failed;
  TerminalFileResult(DosClose(handle), failed);
  handle = -1;
}

// DOS refuses to open a read-only file for writing, whoever runs the program (a root
// process could write it here).
uint16_t OpenExistingForWriting(const ShortStr& name, int& handle) {
  handle = -1;
  uint8_t attributes = 0;
  if (DosGetAttributes(name, attributes) == kDosOk && (attributes & kAttrReadOnly))
    return kDosAccessDenied;
  return DosOpen(name, kDosReadWrite, handle);
}

enum class Existing { None, Append, Overwrite, Cancelled };

Existing AskAboutExisting(const ShortStr& name) {
  if (!FileExistsByOpen(name)) return Existing::None;
  switch (AskChoice(kExistsPrompt)) {
    case 1: return Existing::Append;
    case 2:
    case 3: return Existing::Overwrite;
    default: return Existing::Cancelled;
  }
}

// The file as the answers asked for it, or -1 after the I/O error notice. An existing file
// is never emptied before the mode is chosen: a cancelled mode leaves it as it was.
int OpenForCapture(const ShortStr& name, Existing existing, int& mode) {
  int handle = -1;
  bool failed = false;
  if (existing == Existing::Append) {
    // An existing file that cannot be opened for writing keeps its contents: the user is
    // told and nothing is opened, rather than creating it anew.
    ReopenAt(handle, name, -1, failed);
    if (failed) {
      TerminalIOErrorNotice(failed);
      return -1;
    }
  } else if (existing == Existing::Overwrite) {
    // Writable as it stands? Only then is the mode asked and the file emptied.
    TerminalFileResult(OpenExistingForWriting(name, handle), failed);
  } else {
    TerminalFileResult(DosCreate(name, handle), failed);
  }
  if (failed) return -1;
  mode = AskChoice(kModePrompt);
  if (mode == 0) {
    CloseHandle(handle);
    // A file made just now for this capture goes again.
    if (existing == Existing::None) {
      DosDelete(name);
      TakeDosError();
    }
    return -1;
  }
  if (existing == Existing::Overwrite) {
    CloseHandle(handle);
    TerminalFileResult(DosCreate(name, handle), failed);
    if (failed) return -1;
  }
  return handle;
}

}  // namespace

bool CaptureFileOpen() { return savedState.captureOpen && captureHandle >= 0; }

void ReopenAt(int& handle, const ShortStr& name, int64_t position, bool& failed, DosAccess access) {
  failed = true;
  handle = -1;
  int h = -1;
  uint16_t error =
      access == kDosReadOnly ? DosOpen(name, kDosReadOnly, h) : OpenExistingForWriting(name, h);
  int64_t size = 0, at = 0;
  if (error == kDosOk) error = DosSeek(h, 0, kDosSeekEnd, size);
  if (error == kDosOk) {
    if (position < 0) position = size;
    // A file shorter than the position is no DOS error; the caller tells it otherwise.
    if (size >= position)
      error = DosSeek(h, position, kDosSeekStart, at);
    else
      error = kDosSeekError;
  }
  TakeDosError();
  if (error != kDosOk) {
    if (h >= 0) DosClose(h);
    TakeDosError();
    pendingDosError = uint16_t(0x1000 | (error & 0xFF));
    return;
  }
  handle = h;
  failed = false;
}

void CloseCaptureFile() {
  FlushCaptureFile();  // which closes the file itself after a failure
  SavedState& s = savedState;
  s.capturing = s.captureAll = s.captureAsShown = 0;
  if (s.captureOpen) {
    CloseHandle(captureHandle);
    s.captureOpen = 0;
  }
  captureHandle = -1;
  ShowFileFlags();
}

bool NoFilePromptInGraphics() {
  if (!graphicsMode) return false;
  FeedString("\a");
  lastKey = 0;
  return true;
}

void OpenCaptureFile() {
  SavedState& s = savedState;
  if (NoFilePromptInGraphics()) return;
  CloseCaptureFile();
  ClearToEol(1, 25);
  PromptField(kNamePrompt, s.captureName, s.captureName, s.captureName, lastKey);
  if (lastKey != kKeyAltX && !s.captureName.empty()) {
    const Existing existing = AskAboutExisting(s.captureName);
    int mode = 0;
    if (existing != Existing::Cancelled)
      captureHandle = OpenForCapture(s.captureName, existing, mode);
    if (captureHandle >= 0) {
      s.captureAll = mode == 1;
      s.captureAsShown = mode == 2;
      s.captureOpen = 1;
      lastKey = 0;
    } else {
      ClearKeyUnlessAltX();
    }
  }
  RestoreState(s.engineState);
  ShowFileFlags();
}

void WriteCaptureBytes(const uint8_t* bytes, size_t count, bool& failed) {
  failed = true;
  if (!CaptureFileOpen()) {
    savedState.capturing = 0;
    ShowFileFlags();
    return;
  }
  failed = false;
  while (count > 0 && !failed) {
    const size_t n = std::min(count, kCaptureBlock - captureWaiting);
    std::memcpy(captureBuffer + captureWaiting, bytes, n);
    captureWaiting += n;
    bytes += n;
    count -= n;
    if (captureWaiting == kCaptureBlock) FlushCaptureFile(failed);
  }
}

void WriteCaptureByte(uint8_t b, bool& failed) { WriteCaptureBytes(&b, 1, failed); }

void FlushCaptureFile(bool& failed) {
  failed = false;
  const uint32_t count = uint32_t(captureWaiting);
  captureWaiting = 0;  // before the notice: a close after it writes nothing more
  if (count == 0 || !CaptureFileOpen()) return;
  uint32_t done = 0;
  uint16_t error = DosWrite(captureHandle, captureBuffer, count, done);
  if (error == kDosOk && done < count) error = kShortWriteError;
  TerminalFileResult(error, failed);
  if (failed) CloseCaptureFile();
}

void FlushCaptureFile() {
  bool failed;
  FlushCaptureFile(failed);
}

void CaptureReceivedBytes(const uint8_t* bytes, size_t count) {
  if (!savedState.capturing || !savedState.captureAll) return;
  bool failed;
  WriteCaptureBytes(bytes, count, failed);
}

void CaptureReceivedByte(uint8_t b) { CaptureReceivedBytes(&b, 1); }

void CaptureShownByte(uint8_t result) {
  if (!savedState.capturing || !savedState.captureAsShown || result == 0) return;
  bool failed;
  WriteCaptureByte(result, failed);
}

void ClearKeyUnlessAltX() {
  if (lastKey != kKeyAltX) lastKey = 0;
}

void ToggleCaptureCommand() {
  if (!CaptureFileOpen()) OpenCaptureFile();
  if (CaptureFileOpen()) {
    savedState.capturing = savedState.capturing ? 0 : 1;
    ShowFileFlags();
  } else if (!graphicsMode) {  // in graphics mode the open has rung it
    FeedString("\a");
  }
  ClearKeyUnlessAltX();
}
