#include "shell/state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "localfiles/dosfs/dosfs.h"
#include "serial/serial.h"
#include "shell/options.h"
#include "shell/ui.h"
#include "terminal/scrollback.h"
#include "terminal/terminal_mode.h"
#include "terminal/upload.h"

namespace {

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

template <int N>
bool LengthFits(const PStr<N>& s) {
  return s.len <= N;
}

bool RecordSound(const SavedState& s) {
  if (!(s.stateSignature == std::string_view(kStateSignature))) return false;
  // Every string of the record is a ShortStr except the names of NameList.
  for (const auto& name : s.nameList)
    if (!LengthFits(name)) return false;
  if (!InRange(int16_t(s.nameListCount), -1, kNameListSize)) return false;
  if (!InRange(uint16_t(s.nameListIndex), 0, kNameListSize)) return false;
  if (!InRange(int16_t(s.terminalType), -1, 3)) return false;
  if (!InRange(uint16_t(s.screenCount), 0, kRingScreensMax)) return false;
  if (!InRange(uint16_t(s.sendMode), 0, 3)) return false;
  if (!InRange(uint16_t(s.storedPrintFirstRow), 0, 24)) return false;
  if (!InRange(uint16_t(s.storedPrintLastRow), 0, 24)) return false;
  if (!InRange(uint16_t(s.serialPort), 1, 4)) return false;
  if (!InRange(s.debugLineChange, 0, 2) || !InRange(s.debugKeyboard, 0, 1)) return false;
  // The engine keeps the cursor and the region of a restored block on the screen itself.
  return InRange(s.conversionMode, '0', '5');
}

}  // namespace

bool CheckStateFile(const uint8_t* data, size_t size, SavedState& record, int& screenCount) {
  if (size < size_t(kSavedStateSize)) return false;
  SavedState candidate;
  std::memcpy(&candidate, data, kSavedStateSize);
  if (!RecordSound(candidate)) return false;
  int count = candidate.screenCount;
  if (size < size_t(kSavedStateSize) + size_t(count) * kScreenBytes) return false;
  record = candidate;
  screenCount = count;
  return true;
}

std::vector<uint8_t> EncodeStateFile(int count) {
  savedState.stateSignature = kStateSignature;
  if (count < 0) count = 0;
  if (count > kRingScreensMax) count = kRingScreensMax;
  if (count > 0 && !scrollbackEnabled) count = 1;
  savedState.screenCount = uint16_t(count);
  std::vector<uint8_t> out(size_t(kSavedStateSize) + size_t(count) * kScreenBytes);
  std::memcpy(out.data(), &savedState, kSavedStateSize);
  // The count screens that end with the one at ringPos, oldest first.
  uint16_t from = uint16_t(ringPos + kScreenBytes - count * kScreenBytes);
  RingRead(from, out.data() + kSavedStateSize, count * kScreenBytes);
  return out;
}

bool TakeStateFile(const uint8_t* data, size_t size) {
  SavedState record;
  int count = 0;
  if (!CheckStateFile(data, size, record, count)) return false;
  savedState = record;
  LoadLiveWords();
  const uint8_t* screens = data + kSavedStateSize;
  if (count > 0) {
    if (scrollbackEnabled) {
      RingWrite(0, screens, count * kScreenBytes);
      ringPos = uint16_t((count - 1) * kScreenBytes);
    } else {
      // One screen is all the fallback holds: the last one, which is the one shown.
      RingWrite(0, screens + (count - 1) * kScreenBytes, kScreenBytes);
      ringPos = 0;
    }
  }
  return true;
}

void ApplyStateStartValues() {
  SavedState& s = savedState;
  s.lastSendMask = "*.*";
  s.lastSendTarget = "*.*";
  s.lastGetName = "*.*";
  s.lastGetTarget = "*.*";
  s.localMask = "*.*";
  s.hostMask = "*.*;*";
  s.hostCommand.clear();
  s.showDetails = 0;
  s.nameListCount = 0;
  s.nameListIndex = 0;
  for (auto& name : s.nameList) name.clear();
  s.ownPc = " ";
  s.ownHost = " ";
  s.sendOpen = s.sending = 0;
  s.captureOpen = s.capturing = 0;
  s.sendName.clear();
  s.captureName.clear();
  s.sendMode = 0;
  s.waitingForLf = 0;
  ReadScreen(terminalState.statusSave, kScreenCols, 1, 25);
}

namespace {

// The largest state file there can be: the record and a full ring of screens.
constexpr size_t kStateFileMax = size_t(kSavedStateSize) + size_t(kRingScreensMax) * kScreenBytes;

bool ReadWholeFile(const ShortStr& name, std::vector<uint8_t>& bytes) {
  int handle = -1;
  if (DosOpen(name, kDosReadOnly, handle) != kDosOk) return false;
  bytes.resize(kStateFileMax);
  uint32_t done = 0;
  uint16_t error = DosRead(handle, bytes.data(), uint32_t(bytes.size()), done);
  DosClose(handle);
  bytes.resize(done);
  return error == kDosOk;
}

void StateNotTakenNotice() {
  ClearScreen();
  WriteTextAt(1, 25, uiAttributes.attrBright, kStateNotTakenNotice, 0);
  uint16_t key = 0;
  WaitKey(key);
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

}  // namespace

bool ReadStateFile() {
  ShortStr name = stateFileName;
  LocateFile(name, homeDirectory);
  std::vector<uint8_t> bytes;
  bool taken = ReadWholeFile(name, bytes) && TakeStateFile(bytes.data(), bytes.size());
  TakeDosError();  // a missing file is told by the notice, not by an I/O error notice later
  if (taken) ReopenTerminalFiles();
  if (!taken) {
    StateNotTakenNotice();
    ApplyStateStartValues();
  }
  return taken;
}

void WriteStateFile() {
  if (stateFileName.empty()) return;
  StoreLiveWords();
  savedState.storedHostXoff = hostXoff;
  std::vector<uint8_t> bytes = EncodeStateFile(screensToKeep);
  std::string path;
  if (DosHostPath(stateFileName, path) != kDosOk) {
    TakeDosError();
    return;
  }
  // Beside the old file, so that the rename stays on one file system and replaces it in
  // one step: the old state stands until the new one is whole on the disk.
  std::string temporary = path + ".new";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  bool written = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) ::unlink(temporary.c_str());
}
