// How host names become DOS names and back: CP437 <-> UTF-8, 8.3 validity, aliases.
#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include "localfiles/dosfs/dosfs_internal.h"
#include "localfiles/names.h"

namespace dosfs {
namespace {

// Unicode of the CP437 characters 80h..FFh.
const char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

int Cp437Of(char32_t u) {
  if (u < 0x80) return int(u);
  for (int i = 0; i < 128; ++i)
    if (kCp437High[i] == u) return 0x80 + i;
  return -1;
}

void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | u >> 6);
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xE0 | u >> 12);
    out += char(0x80 | (u >> 6 & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
}

// Decodes one UTF-8 sequence at s[i]; -1 when it is not well formed.
long DecodeUtf8(std::string_view s, size_t& i) {
  unsigned char c = s[i++];
  if (c < 0x80) return c;
  int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (more < 0 || c > 0xF4) return -1;
  long u = c & (0x3F >> more);
  for (int k = 0; k < more; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return -1;
    u = u << 6 | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return u;
}

bool CharFitsName(unsigned char c) {
  if (c >= 0x80) return c != 0xFF;  // FFh is the blank DOS names cannot show
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(char(c)) != std::string_view::npos;
}

// Aliases given in this run: host directory -> host name -> alias.
std::map<std::string, std::map<std::string, std::string>> aliasMemory;

// The alias NAME~N.EXT built from what of the host name DOS can show.
std::string MakeAlias(std::string_view dosForm, int n) {
  std::string clean;
  size_t lastDot = dosForm.rfind('.');
  if (lastDot == 0) lastDot = std::string_view::npos;  // a leading dot only hides the file
  std::string base, extension;
  for (size_t i = 0; i < dosForm.size(); ++i) {
    unsigned char c = dosForm[i];
    if (!CharFitsName(c)) continue;
    (lastDot != std::string_view::npos && i > lastDot ? extension : base) += char(c);
  }
  std::string suffix = "~" + std::to_string(n);
  base = UpperDos(base).substr(0, 8 - suffix.size());
  if (base.empty()) base = "_";
  extension = UpperDos(extension).substr(0, 3);
  return base + suffix + (extension.empty() ? "" : "." + extension);
}

// What of a host name without a CP437 form the alias can keep: the other characters
// become "_".
std::string PartialDosForm(std::string_view host) {
  std::string form;
  size_t i = 0;
  while (i < host.size()) {
    long u = DecodeUtf8(host, i);
    int c = u < 0 ? -1 : Cp437Of(char32_t(u));
    form += c < 0 ? '_' : char(c);
  }
  return form;
}

}  // namespace

bool HostNameToDos(std::string_view host, std::string& dos) {
  dos.clear();
  size_t i = 0;
  while (i < host.size()) {
    long u = DecodeUtf8(host, i);
    int c = u < 0 ? -1 : Cp437Of(char32_t(u));
    if (c < 0) {
      dos.clear();
      return false;
    }
    dos += char(c);
  }
  return true;
}

std::string DosNameToHost(std::string_view dos) {
  std::string out;
  for (unsigned char c : dos) AppendUtf8(out, c < 0x80 ? c : kCp437High[c - 0x80]);
  return out;
}

std::string UpperDos(std::string_view dos) {
  std::string out(dos);
  for (char& c : out) c = char(UpCaseFinnish(uint8_t(c)));
  return out;
}

bool IsValid83(std::string_view dos) {
  size_t dot = dos.find('.');
  std::string_view base = dos.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? "" : dos.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  if (dot != std::string_view::npos && extension.empty()) return false;
  for (unsigned char c : base)
    if (!CharFitsName(c)) return false;
  for (unsigned char c : extension)
    if (!CharFitsName(c)) return false;
  return true;
}

bool NewNameAllowed(std::string_view dos) {
  return IsValid83(dos) && dos.find_first_of("*?") == std::string_view::npos;
}

std::string TruncateTo83(std::string_view dos) {
  std::string upper = UpperDos(dos);
  size_t dot = upper.find('.');
  if (dot == std::string::npos) return upper.substr(0, 8);
  // A second dot makes no 8.3 name; the name is left as it is, to fail as invalid.
  if (upper.find('.', dot + 1) != std::string::npos) return upper;
  std::string base = upper.substr(0, std::min<size_t>(dot, 8));
  // "NAME." is NAME, as a mask makes names without an extension.
  return dot + 1 == upper.size() ? base : base + "." + upper.substr(dot + 1, 3);
}

bool ComponentIsSafe(std::string_view component) {
  for (unsigned char c : component)
    if (c < 0x20 || c == 0x7F || c == '/') return false;
  return component == ".." || component.find("..") == std::string_view::npos;
}

uint16_t ListDirectory(const std::string& hostDir, std::vector<DirItem>& items) {
  items.clear();
  DIR* dir = opendir(hostDir.c_str());
  if (!dir) return FromErrno(errno, true);
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());

  // A valid 8.3 name is shown upper-cased, unless another name upper-cases the same: then
  // the one already in upper case (or else the first) keeps it and the others get aliases.
  std::map<std::string, std::vector<size_t>> byUpper;
  std::vector<std::string> dosForms(names.size());
  std::vector<bool> convertible(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    convertible[i] = HostNameToDos(names[i], dosForms[i]);
    if (convertible[i] && IsValid83(dosForms[i])) byUpper[UpperDos(dosForms[i])].push_back(i);
  }
  std::vector<std::string> shown(names.size());
  std::set<std::string> taken;
  for (auto& [upper, group] : byUpper) {
    size_t keeper = group[0];
    for (size_t i : group)
      if (dosForms[i] == upper) keeper = i;
    shown[keeper] = upper;
    taken.insert(upper);
  }
  auto& memory = aliasMemory[hostDir];
  std::vector<size_t> needAlias;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!shown[i].empty()) continue;
    auto it = memory.find(names[i]);
    if (it != memory.end() && !taken.count(it->second)) {
      shown[i] = it->second;
      taken.insert(it->second);
    } else {
      needAlias.push_back(i);
    }
  }
  // Forms whose first alias is the same have the same alias for every number, so their
  // search goes on from the number last given: the ones below it are taken and stay
  // taken. Starting again from 1 made a directory of many like names (thousands of log
  // files, say) quadratic to list.
  std::map<std::string, int> nextNumber;
  for (size_t i : needAlias) {
    std::string form = convertible[i] ? dosForms[i] : PartialDosForm(names[i]);
    std::string alias;
    int& n = nextNumber.try_emplace(MakeAlias(form, 1), 1).first->second;
    for (;; ++n) {
      alias = MakeAlias(form, n);
      if (!taken.count(alias)) break;
    }
    shown[i] = alias;
    taken.insert(alias);
    memory[names[i]] = alias;
  }
  items.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) items.push_back({names[i], shown[i]});
  std::sort(items.begin(), items.end(),
            [](const DirItem& a, const DirItem& b) { return a.dos < b.dos; });
  return kDosOk;
}

}  // namespace dosfs
