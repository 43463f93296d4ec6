#include "shell/options.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>
#include <string_view>

#include "core/line_speed.h"
#include "core/saved_state.h"
#include "localfiles/dosfs/dosfs.h"
#include "localfiles/dosfs/dosfs_internal.h"
#include "localfiles/names.h"
#include "platform/cp437.h"

extern char** environ;

ShortStr refusedSpeed;

namespace {

// A whole decimal number (digits only); false for anything else, or when above limit.
bool WholeNumber(std::string_view s, long limit, long& value) {
  if (s.empty()) return false;
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > limit) return false;
  }
  return true;
}

bool OneOf(long v, std::initializer_list<long> accepted) {
  for (long a : accepted)
    if (a == v) return true;
  return false;
}

// Stores a numeric item when the value is one of the accepted ones.
template <typename Field>
void SetNumber(Field& field, std::string_view value, std::initializer_list<long> accepted) {
  long v;
  if (WholeNumber(value, 100000, v) && OneOf(v, accepted))
    field = static_cast<typename Field::value_type>(v);
}

// b: one of the speeds of the list; anything else keeps the speed and is named in a notice.
void SpeedOption(std::string_view value) {
  long v;
  if (WholeNumber(value, 10000000, v) && SupportedSpeed(uint32_t(v)))
    SetLineSpeed(uint32_t(v));
  else
    refusedSpeed = ShortStr(value);
}

// t: "count/", "count/NAME", "/NAME" or "NAME"; a count alone, too.
void StateOption(std::string_view value) {
  std::string_view number;
  size_t slash = value.find('/');
  if (slash != std::string_view::npos) {
    if (slash > 0) number = value.substr(0, slash);
    value.remove_prefix(slash + 1);
  }
  if (!value.empty() && value[0] >= '0' && value[0] <= '9') {
    number = value;
    value = {};
  }
  long count;
  if (WholeNumber(number, 17, count)) screensToKeep = uint16_t(count);
  if (!value.empty()) stateFileName = ShortStr(value);
}

void ApplyItem(ShortStr word) {
  std::string_view w = word.view();
  if (!w.empty() && w[0] == '/') w.remove_prefix(1);
  if (w.empty()) return;
  char key = w[0];
  std::string_view rest;
  if (key >= '0' && key <= '9') {
    key = 'B';
    rest = w;
  } else {
    rest = w.substr(1);
    if (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
    if (key >= 'a' && key <= 'z') key = char(key - 32);
  }
  ShortStr valueText(rest);
  UpCaseString(valueText);
  std::string_view value = valueText.view();

  SavedState& s = savedState;
  switch (key) {
    case 'T': return StateOption(value);
    case 'B': return SpeedOption(value);
    case 'C': return SetNumber(s.serialPort, value, {1, 2, 3, 4});
    case 'D': return SetNumber(s.dataBits, value, {7, 8});
    case 'N': return SetNumber(s.nameSource, value, {0, 1, 2});
    case 'R': return SetNumber(s.scrollMode, value, {0, 1, 2, 256, 257, 258});
    case 'S': return SetNumber(s.stopBits, value, {1, 2});
    case 'A':
      if (value == "SUOMI")
        s.usAscii = 0;
      else if (value == "USA")
        s.usAscii = 1;
      return;
    case 'E':
      if (value == "ECHO")
        noLocalEcho = 0;
      else if (value == "NOECHO")
        noLocalEcho = 1;
      return;
    case 'K':
      if (value == "VAX")
        s.hostType = 0;
      else if (value == "MUUT")
        s.hostType = 1;
      return;
    case 'M':
      if (!value.empty() && value[0] >= '0' && value[0] <= '5')
        s.conversionMode = uint8_t(value[0]);
      return;
    case 'P':
      if (!value.empty() && std::string_view("MSNEO").find(value[0]) != std::string_view::npos)
        s.parity = uint8_t(value[0]);
      return;
    case 'H':
      // "/" counts as "\": h//opt/zanto/ gives \OPT\ZANTO\ with no backslash added.
      homeDirectory = valueText;
      Translate(homeDirectory, "/", "\\");
      if (homeDirectory.empty() || (homeDirectory[homeDirectory.size()] != '\\' &&
                                    homeDirectory[homeDirectory.size()] != ':'))
        homeDirectory.Append('\\');
      return;
    case '+': optionsFileName = valueText; return;
    case '-': s.cutCharacters = valueText; return;
    case 'U': s.backupMask = valueText; return;
    default: return;
  }
}

bool Exists(const ShortStr& name) {
  DosSearch search;
  bool found = DosFindFirst(name, kAttrAnyFile, search) == kDosOk;
  TakeDosError();
  return found;
}

// Which file a name stands for, so that a chain can tell a file it has read already.
std::string Identity(const ShortStr& name) {
  std::string host;
  if (DosHostPath(name, host) == kDosOk) {
    if (char* real = realpath(host.c_str(), nullptr)) {
      host = real;
      std::free(real);
    }
  } else {
    ShortStr upper = name;
    UpCaseString(upper);
    host = upper.str();
  }
  TakeDosError();
  return host;
}

// Reads one options file: each line (CR, LF or CR LF ends it; Ctrl-Z ends the file) is one
// option string. A read error ends the file.
void ReadOptionsFile(const ShortStr& name) {
  int handle;
  if (DosOpen(name, kDosReadOnly, handle) != kDosOk) {
    TakeDosError();
    return;
  }
  std::string line;
  bool lastWasCr = false;
  uint8_t buf[4096];
  // An options file is a few lines; a name that leads to a device or an endless file
  // (+/C:\DEV\ZERO) must not hold the start-up, so reading stops after this much.
  constexpr uint32_t kMaxOptionsFileBytes = 256 * 1024;
  for (uint32_t total = 0; total < kMaxOptionsFileBytes;) {
    uint32_t done = 0;
    if (DosRead(handle, buf, sizeof buf, done) != kDosOk || done == 0) break;
    total += done;
    bool end = false;
    for (uint32_t i = 0; i < done && !end; ++i) {
      uint8_t c = buf[i];
      if (c == 0x1A) {
        end = true;
      } else if (c == '\r' || c == '\n') {
        if (!(c == '\n' && lastWasCr)) ParseOptionString(ShortStr(line));
        line.clear();
      } else if (line.size() < 255) {
        line += char(c);  // a longer line loses its tail, as a 255-character string does
      }
      lastWasCr = c == '\r';
    }
    if (end) break;
  }
  if (!line.empty()) ParseOptionString(ShortStr(line));
  DosClose(handle);
  TakeDosError();
}

// The DOS name of a host path on drive C: ("/" on the host), component by component, as
// the directory search shows each one (an alias for a name that is not 8.3). One listing a
// level: the program may live in a directory of thousands of entries.
ShortStr DosNameOfHostPath(const std::string& hostPath) {
  std::string dos = "C:";
  std::string hostDir = "/";
  size_t pos = 0;
  while (pos < hostPath.size()) {
    size_t next = hostPath.find('/', pos);
    if (next == std::string::npos) next = hostPath.size();
    std::string component = hostPath.substr(pos, next - pos);
    pos = next + 1;
    if (component.empty()) continue;
    std::vector<dosfs::DirItem> items;
    if (dosfs::ListDirectory(hostDir, items) != kDosOk) return ShortStr();
    auto it =
        std::find_if(items.begin(), items.end(), [&](auto& i) { return i.host == component; });
    if (it == items.end()) return ShortStr();
    dos += "\\" + it->dos;
    hostDir += (hostDir.back() == '/' ? "" : "/") + component;
  }
  TakeDosError();
  if (dos.size() > 255) return ShortStr();
  return ShortStr(dos);
}

}  // namespace

void ParseOptionString(const ShortStr& text) {
  ShortStr words[kMaxWords];
  int count = 0;
  SplitWords(text, " ", words, count);
  for (int i = 0; i < count && i < kMaxOptionWords; ++i) ApplyItem(words[i]);
}

void LocateFile(ShortStr& name, const ShortStr& directory) {
  if (name.empty() || Exists(name)) return;
  ShortStr joined = directory;
  if (!joined.Append(name.view())) return;
  if (Exists(joined)) name = joined;
}

void ReadOptionsFiles() {
  std::set<std::string> read;
  for (;;) {
    LocateFile(optionsFileName, homeDirectory);
    if (optionsFileName.empty()) return;
    ShortStr name = optionsFileName;
    optionsFileName.clear();  // a "+" item inside the file chains on from here
    if (!read.insert(Identity(name)).second) continue;
    ReadOptionsFile(name);
  }
}

ShortStr ProgramPath() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ShortStr();
  return DosNameOfHostPath(std::string(path, size_t(n)));
}

ShortStr GetEnvironmentValue(const ShortStr& prefix) {
  for (char** e = environ; e && *e; ++e) {
    std::string text = Utf8ToCp437(*e);
    if (text.compare(0, size_t(prefix.size()), prefix.view()) == 0)
      return ShortStr(std::string_view(text).substr(size_t(prefix.size())));
  }
  return ShortStr();
}

std::vector<ShortStr> CommandLineText(const std::vector<std::string>& args) {
  std::vector<ShortStr> pieces(1);
  for (const std::string& arg : args) {
    std::string word = Utf8ToCp437(arg);
    if (word.size() > 254) word.resize(254);
    if (pieces.back().size() + 1 + int(word.size()) > 255) pieces.emplace_back();
    pieces.back().Append(' ');
    pieces.back().Append(word);
  }
  return pieces;
}
