#include "shell/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/ui.h"
#include "engine/engine.h"
#include "localfiles/dosfs/dosfs.h"
#include "localfiles/name_list.h"
#include "platform/cp437.h"
#include "serial/serial.h"
#include "shell/options.h"
#include "shell/program_exit.h"
#include "terminal/scrollback.h"
#include "terminal/terminal_state.h"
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
  // The cursor of a command that went through a full list stands after its last entry.
  if (!InRange(uint16_t(s.nameListIndex), 0, kNameListSize + 1)) return false;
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

bool LooksLikeStateFile(const uint8_t* data, size_t size) {
  if (size < size_t(kSavedStateSize)) return false;
  SavedState candidate;
  std::memcpy(&candidate, data, kSavedStateSize);
  return candidate.stateSignature == std::string_view(kStateSignature);
}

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
  ResetNameList();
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

StateFileTarget stateFileTarget;

namespace {

// The located DOS name of the state file: in the current directory, else in the home one.
ShortStr LocatedStateFile() {
  ShortStr name = stateFileName;
  LocateFile(name, homeDirectory);
  return name;
}

}  // namespace

void ResolveStateFile() {
  stateFileTarget = StateFileTarget{};
  stateFileTarget.name = stateFileName;
  if (stateFileName.empty()) return;
  std::string path;
  stateFileTarget.error = DosHostPath(LocatedStateFile(), path);
  TakeDosError();  // told at the end, if the state cannot go there
  if (stateFileTarget.error == kDosOk) stateFileTarget.path = path;
}

bool ReadStateFile() {
  ResolveStateFile();
  std::vector<uint8_t> bytes;
  bool taken =
      ReadWholeFile(LocatedStateFile(), bytes) && TakeStateFile(bytes.data(), bytes.size());
  TakeDosError();  // a missing file is told by the notice, not by an I/O error notice later
  if (taken) ReopenTerminalFiles();
  if (!taken) {
    StateNotTakenNotice();
    ApplyStateStartValues();
  }
  return taken;
}

namespace {

std::string ReasonOfErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return Cp437ToUtf8("hakemistoa ei l\x94ydy");
    case EACCES:
    case EPERM: return "ei kirjoitusoikeutta";
    case EROFS: return "levy on vain luettava";
    case ENOSPC:
    case EDQUOT: return Cp437ToUtf8("levy on t\x84ynn\x84");
    case EISDIR: return "se on hakemisto";
    default: return std::strerror(err);
  }
}

std::string ReasonOfDosError(uint16_t error) {
  switch (error) {
    case kDosFileNotFound:
    case kDosPathNotFound: return Cp437ToUtf8("hakemistoa ei l\x94ydy");
    case kDosAccessDenied: return Cp437ToUtf8("ei k\x84ytt\x94oikeutta");
    case kDosInvalidDrive: return "levyasemaa ei ole";
    case kDosNotReady: return Cp437ToUtf8("levyasema ei ole k\x84ytett\x84viss\x84");
    default: return "DOS-virhe " + std::to_string(error);
  }
}

void TellNotWritten(const std::string& where, const std::string& why) {
  TellAfterExit("zanto: tilaa ei tallennettu tiedostoon " + where + ": " + why);
}

// What stands at path may be replaced by a state: nothing, an empty file, or a state file.
// A link is followed, so that the link itself stays; path becomes what it leads to.
bool MayReplace(std::string& path, mode_t& mode, std::string& why) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    why = ReasonOfErrno(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    why = "se on hakemisto";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "se ei ole tavallinen tiedosto";
    return false;
  }
  mode = st.st_mode & 07777;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    path = real;
    std::free(real);
  }
  if (st.st_size == 0) return true;
  std::vector<uint8_t> head(kSavedStateSize);
  size_t got = 0;
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    ssize_t n;
    while (got < head.size() && (n = ::read(fd, head.data() + got, head.size() - got)) != 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      got += size_t(n);
    }
    ::close(fd);
  }
  if (LooksLikeStateFile(head.data(), got)) return true;
  why = Cp437ToUtf8("tiedosto ei ole ZANTOn tilatiedosto, eik\x84 sit\x84 kirjoitettu yli");
  return false;
}

// The bytes into a new file beside path, then renamed over it.
bool ReplaceFile(const std::string& path, mode_t mode, const std::vector<uint8_t>& bytes,
                 std::string& why) {
  std::string temporary = path + ".XXXXXX";
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    why = ReasonOfErrno(errno);
    return false;
  }
  bool written =
      ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    err = errno;
  }
  if (written && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
  if (written) err = errno;
  ::unlink(temporary.c_str());
  why = ReasonOfErrno(err);
  return false;
}

mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool WriteStateFile() {
  if (stateFileName.empty()) return false;
  if (!(stateFileTarget.name == stateFileName)) ResolveStateFile();
  if (stateFileTarget.path.empty()) {
    TellNotWritten(Cp437ToUtf8(stateFileName.view()), ReasonOfDosError(stateFileTarget.error));
    return false;
  }
  StoreLiveWords();
  savedState.storedHostXoff = hostXoff;
  std::vector<uint8_t> bytes = EncodeStateFile(screensToKeep);
  std::string path = stateFileTarget.path, why;
  mode_t mode = NewFileMode();
  if (MayReplace(path, mode, why) && ReplaceFile(path, mode, bytes, why)) return true;
  TellNotWritten(path, why);
  return false;
}
