// How host names become DOS names and back: CP437 <-> UTF-8, 8.3 validity, aliases.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <unordered_map>
#include <unordered_set>

#include "localfiles/dosfs/dosfs_internal.h"

namespace dosfs {
namespace {

// Unicode of the CP437 characters 80h..FFh.
const char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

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
std::unordered_map<std::string, std::unordered_map<std::string, std::string>> aliasMemory;

// What of a host name an alias NAME~N.EXT shows, in upper case.
struct AliasStem {
  std::string base;       // every character DOS can show, before the last dot
  std::string extension;  // at most 3 of them after it
  // Aliases of stems that agree here differ only in N: the suffix leaves at most 6 of base.
  std::string Family() const { return base.substr(0, 6) + "." + extension; }
};

AliasStem StemOf(std::string_view dosForm) {
  size_t lastDot = dosForm.rfind('.');
  if (lastDot == 0) lastDot = std::string_view::npos;  // a leading dot only hides the file
  AliasStem stem;
  for (size_t i = 0; i < dosForm.size(); ++i) {
    unsigned char c = dosForm[i];
    if (!CharFitsName(c)) continue;
    (lastDot != std::string_view::npos && i > lastDot ? stem.extension : stem.base) += char(c);
  }
  stem.base = UpperDos(stem.base);
  stem.extension = UpperDos(stem.extension).substr(0, 3);
  return stem;
}

std::string MakeAlias(const AliasStem& stem, int n) {
  std::string suffix = "~" + std::to_string(n);
  std::string base = stem.base.substr(0, 8 - suffix.size());
  if (base.empty()) base = "_";
  return base + suffix + (stem.extension.empty() ? "" : "." + stem.extension);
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

namespace {

// A directory's listing as read, with what tells whether the directory changed since.
struct KeptListing {
  std::shared_ptr<const DirListing> listing;
  struct stat read;
  uint64_t lastUse = 0;
};
std::unordered_map<std::string, KeptListing> keptListings;
uint64_t listingUses = 0;
// Enough for the directories of the paths in use; a listing of 10,000 names is about a
// megabyte.
constexpr size_t kKeptListings = 16;
// File systems step their time stamps by up to this much (FAT by 2 s), with a second more
// for a file server's clock: a change within a step of the reading may leave the time
// stamps as they were.
constexpr int64_t kTimeStampStepSeconds = 3;

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Unchanged(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_nlink == b.st_nlink && SameTime(a.st_mtim, b.st_mtim) &&
         SameTime(a.st_ctim, b.st_ctim);
}

// Gives the names their DOS names, in one pass over them. names: sorted, without "." and
// "..".
std::shared_ptr<const DirListing> MakeListing(const std::string& hostDir,
                                              std::vector<std::string> names) {
  // A valid 8.3 name is shown upper-cased, unless another name upper-cases the same: then
  // the one already in upper case (or else the first) keeps it and the others get aliases.
  std::unordered_map<std::string, size_t> keepers;
  std::vector<std::string> dosForms(names.size());
  std::vector<bool> convertible(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    convertible[i] = HostNameToDos(names[i], dosForms[i]);
    if (!convertible[i] || !IsValid83(dosForms[i])) continue;
    std::string upper = UpperDos(dosForms[i]);
    auto [it, first] = keepers.try_emplace(upper, i);
    if (!first && dosForms[i] == upper) it->second = i;
  }
  std::vector<std::string> shown(names.size());
  std::unordered_set<std::string> taken;
  taken.reserve(names.size());
  for (auto& [upper, keeper] : keepers) {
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
  // Each name gets the lowest N still free. No name is given back while a listing is made,
  // so the search of a family goes on from where its last one ended.
  std::unordered_map<std::string, int> firstFree;
  for (size_t i : needAlias) {
    AliasStem stem = StemOf(convertible[i] ? dosForms[i] : PartialDosForm(names[i]));
    int& n = firstFree.try_emplace(stem.Family(), 1).first->second;
    std::string alias = MakeAlias(stem, n);
    while (taken.count(alias)) alias = MakeAlias(stem, ++n);
    ++n;
    shown[i] = alias;
    taken.insert(alias);
    memory[names[i]] = alias;
  }
  std::vector<uint32_t> order(names.size());
  for (size_t i = 0; i < names.size(); ++i) order[i] = uint32_t(i);
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return shown[a] < shown[b]; });
  auto listing = std::make_shared<DirListing>();
  listing->items.reserve(names.size());
  listing->byHost.resize(names.size());
  for (uint32_t i : order) {
    listing->byHost[i] = uint32_t(listing->items.size());
    listing->items.push_back({std::move(names[i]), std::move(shown[i])});
  }
  return listing;
}

void Keep(const std::string& hostDir, std::shared_ptr<const DirListing> listing,
          const struct stat& read) {
  if (keptListings.size() >= kKeptListings && !keptListings.count(hostDir)) {
    auto oldest = keptListings.begin();
    for (auto it = keptListings.begin(); it != keptListings.end(); ++it)
      if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    keptListings.erase(oldest);
  }
  keptListings[hostDir] = {std::move(listing), read, ++listingUses};
}

}  // namespace

const DirItem* DirListing::FindDos(std::string_view dos) const {
  auto it = std::lower_bound(items.begin(), items.end(), dos,
                             [](const DirItem& item, std::string_view d) { return item.dos < d; });
  return it != items.end() && it->dos == dos ? &*it : nullptr;
}

const DirItem* DirListing::FindHost(std::string_view host) const {
  auto it = std::lower_bound(byHost.begin(), byHost.end(), host,
                             [&](uint32_t i, std::string_view h) { return items[i].host < h; });
  return it != byHost.end() && items[*it].host == host ? &items[*it] : nullptr;
}

uint16_t ReadDirectory(const std::string& hostDir, std::shared_ptr<const DirListing>& listing) {
  auto kept = keptListings.find(hostDir);
  struct stat now;
  if (kept != keptListings.end()) {
    if (stat(hostDir.c_str(), &now) == 0 && Unchanged(now, kept->second.read)) {
      kept->second.lastUse = ++listingUses;
      listing = kept->second.listing;
      return kDosOk;
    }
    keptListings.erase(kept);
  }
  struct timespec clock;
  clock_gettime(CLOCK_REALTIME, &clock);
  DIR* dir = opendir(hostDir.c_str());
  if (!dir) return FromErrno(errno, true);
  // Taken before reading, so that a change made while reading shows in the time stamps.
  struct stat read;
  bool stamped = fstat(dirfd(dir), &read) == 0;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  listing = MakeListing(hostDir, std::move(names));
  // A directory whose last change is as recent as a step of its time stamps could change
  // again without them showing it: it is read again next time.
  bool settled = read.st_mtim.tv_sec + kTimeStampStepSeconds < clock.tv_sec &&
                 read.st_ctim.tv_sec + kTimeStampStepSeconds < clock.tv_sec;
  if (stamped && settled) Keep(hostDir, listing, read);
  return kDosOk;
}

uint16_t ListDirectory(const std::string& hostDir, std::vector<DirItem>& items) {
  items.clear();
  std::shared_ptr<const DirListing> listing;
  if (uint16_t e = ReadDirectory(hostDir, listing)) return e;
  items = listing->items;
  return kDosOk;
}

void ForgetListing(const std::string& hostDir) { keptListings.erase(hostDir); }

void ForgetListings() { keptListings.clear(); }

}  // namespace dosfs

bool DosNameCharacter(uint8_t c) { return dosfs::CharFitsName(c); }
