/*
 * Shows a Unix directory tree as VMS files with names, types and versions. ReadFolder reads the
 * raw entries, ParseDiskName splits each stored name, and ListDirectory numbers and sorts the
 * result, on whose order SelectFiles depends. Versions of files stored without a number are worked
 * out anew on each listing; NewVersionPath writes them into the disk names before a new version
 * joins them. Nothing is cached here: each listing reads the disk again.
 */
#include "vfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace vmshost {

namespace {

struct DiskEntry {
  std::string diskName;
  struct stat info;
};

// A folder that cannot be opened gives an empty list, the same as an empty folder; an entry that
// vanishes between readdir and fstatat is left out. The order is readdir's, so callers sort.
std::vector<DiskEntry> ReadFolder(const std::string& path) {
  std::vector<DiskEntry> entries;
  DIR* dir = opendir(path.c_str());
  if (!dir) return entries;
  int dirFd = dirfd(dir);
  while (dirent* d = readdir(dir)) {
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    if (fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) continue;  // links, devices: not ours
    entries.push_back({name, info});
  }
  closedir(dir);
  return entries;
}

// Above every backup's rank, which has at most six digits (999999), so the plain name sorts last.
constexpr int kPlainRank = 1 << 30;

// NAME.TYPE or NAME.TYPE;N as stored; version 0 when the name has none. C-Kermit keeps
// what an incoming file would overwrite as NAME.TYPE.~K~ (K rising with each one): those
// have no version either, and `rank` orders them, oldest first, before the plain name.
bool ParseDiskName(const std::string& diskName, std::string& name, std::string& type, int& version,
                   int& rank) {
  std::string upper = UpperCase(diskName);
  version = 0;
  rank = kPlainRank;
  if (upper.size() > 4 && upper.back() == '~') {
    size_t mark = upper.rfind(".~", upper.size() - 2);
    std::string digits =
        mark == std::string::npos ? "" : upper.substr(mark + 2, upper.size() - mark - 3);
    if (!digits.empty() && digits.size() <= 6 &&
        digits.find_first_not_of("0123456789") == std::string::npos) {
      rank = std::stoi(digits);
      // A.TXT.~3~ leaves rank 3 and A.TXT; A.TXT;2.~1~ leaves rank 1 and, once its ;2 is cut
      // below, A.TXT as well.
      upper.erase(mark);
      size_t semi = upper.rfind(';');  // a backup of NAME.TYPE;N is a version of its own
      if (semi != std::string::npos &&
          upper.find_first_not_of("0123456789", semi + 1) == std::string::npos)
        upper.erase(semi);
    }
  }
  size_t semi = upper.rfind(';');
  std::string nameType = upper.substr(0, semi);
  if (semi != std::string::npos) {
    if (rank != kPlainRank) return false;
    std::string digits = upper.substr(semi + 1);
    // Five digits at most keep stoi from overflowing. A stored ;0 is refused below, so version 0
    // can only mean that the name had none.
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    version = std::stoi(digits);
    if (version < 1 || version > 32767) return false;
  }
  // The first dot divides: A.B.C becomes name A and type B.C, for ValidComponent to judge. No dot
  // gives an empty type, but .LOGIN has an empty name and fails.
  size_t dot = nameType.find('.');
  name = nameType.substr(0, dot);
  type = dot == std::string::npos ? std::string() : nameType.substr(dot + 1);
  return !name.empty() && ValidComponent(name, false) && ValidComponent(type, false);
}

}  // namespace

std::string HostFile::NameTypeVersion() const {
  return name + "." + type + ";" + std::to_string(version);
}

uint32_t HostFile::Blocks() const {
  if (isDirectory) return 1;
  // Rounds up: 0 bytes take 0 blocks, 1 to 512 take 1, 513 take 2.
  return static_cast<uint32_t>((bytes + 511) / 512);
}

// Walks down from the root one part at a time, comparing upper-cased disk names, so the parts of
// dir must be in upper case already. An empty dir is the root itself, and diskPath is left alone
// on failure.
bool FindDirectory(const Volume& volume, const DirPath& dir, std::string& diskPath) {
  std::string path = volume.root;
  for (const std::string& part : dir) {
    bool found = false;
    for (const DiskEntry& entry : ReadFolder(path)) {
      if (S_ISDIR(entry.info.st_mode) && UpperCase(entry.diskName) == part) {
        path += "/" + entry.diskName;
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  diskPath = path;
  return true;
}

std::vector<HostFile> ListDirectory(const std::string& diskPath) {
  std::vector<HostFile> files;
  std::vector<std::pair<int, HostFile>> unversioned;  // with their rank
  std::map<std::pair<std::string, std::string>, int> newest;
  for (const DiskEntry& entry : ReadFolder(diskPath)) {
    HostFile file;
    file.diskPath = diskPath + "/" + entry.diskName;
    file.bytes = static_cast<uint64_t>(entry.info.st_size);
    file.modified = entry.info.st_mtim;
    if (S_ISDIR(entry.info.st_mode)) {
      file.name = UpperCase(entry.diskName);
      if (!ValidComponent(file.name, false) || file.name.empty()) continue;
      file.type = "DIR";
      file.version = 1;
      file.isDirectory = true;
      files.push_back(file);
      continue;
    }
    int version = 0, rank = 0;
    if (!ParseDiskName(entry.diskName, file.name, file.type, version, rank)) continue;
    if (version == 0) {
      unversioned.push_back({rank, file});
      continue;
    }
    file.version = version;
    int& top = newest[{file.name, file.type}];
    top = std::max(top, version);
    files.push_back(file);
  }
  // Unversioned files follow the newest numbered one: C-Kermit's backups in their order,
  // then the file of the plain name; files of equal rank by their times.
  std::sort(unversioned.begin(), unversioned.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    const timespec &ta = a.second.modified, &tb = b.second.modified;
    if (ta.tv_sec != tb.tv_sec) return ta.tv_sec < tb.tv_sec;
    if (ta.tv_nsec != tb.tv_nsec) return ta.tv_nsec < tb.tv_nsec;
    return a.second.diskPath < b.second.diskPath;
  });
  for (auto& [rank, file] : unversioned) {
    int& top = newest[{file.name, file.type}];
    // With A.TXT;3, A.TXT.~1~ and a.txt on disk, the backup becomes version 4 and a.txt version 5;
    // with no numbered file the count starts at 1.
    file.version = ++top;
    files.push_back(file);
  }
  std::sort(files.begin(), files.end(), [](const HostFile& a, const HostFile& b) {
    if (a.name != b.name) return a.name < b.name;
    if (a.type != b.type) return a.type < b.type;
    // Highest version first: SelectFiles counts relative versions from the start of each name's
    // run.
    return a.version > b.version;
  });
  // Two stored names for one version (A.TXT;2 and a.txt;2): only the first counts.
  files.erase(std::unique(files.begin(), files.end(),
                          [](const HostFile& a, const HostFile& b) {
                            return a.name == b.name && a.type == b.type && a.version == b.version;
                          }),
              files.end());
  return files;
}

std::vector<HostFile> SelectFiles(const std::vector<HostFile>& all, const FileSpec& spec,
                                  VersionDefault versionDefault) {
  const std::string& namePattern = spec.name;
  const std::string& typePattern = spec.type;
  std::vector<HostFile> out;
  size_t i = 0;
  while (i < all.size()) {
    size_t end = i;
    while (end < all.size() && all[end].name == all[i].name && all[end].type == all[i].type) ++end;
    // all[i..end) is one name, newest first.
    if (WildMatch(namePattern, all[i].name) && WildMatch(typePattern, all[i].type)) {
      VersionKind kind = spec.versionKind;
      if (kind == VersionKind::Unspecified)
        kind = versionDefault == VersionDefault::All ? VersionKind::All : VersionKind::Relative;
      for (size_t k = i; k < end; ++k) {
        bool take = false;
        switch (kind) {
          case VersionKind::All: take = true; break;
          case VersionKind::Exact: take = all[k].version == spec.version; break;
          // 0 is the newest and -1 the one before, counted by position, not number: of versions 7,
          // 5 and 2, ;-1 takes 5.
          case VersionKind::Relative: take = static_cast<int>(k - i) == -spec.version; break;
          case VersionKind::Unspecified: break;
        }
        if (take) out.push_back(all[k]);
      }
    }
    i = end;
  }
  return out;
}

// Names the regular files that ListDirectory passes over because ParseDiskName refuses them,
// except dot files.
std::vector<std::string> OtherFiles(const std::string& diskPath) {
  std::vector<std::string> names;
  for (const DiskEntry& entry : ReadFolder(diskPath)) {
    std::string name, type;
    int version = 0, rank = 0;
    if (!S_ISREG(entry.info.st_mode) || entry.diskName.front() == '.' ||
        ParseDiskName(entry.diskName, name, type, version, rank))
      continue;
    names.push_back(entry.diskName);
  }
  std::sort(names.begin(), names.end());
  return names;
}

int NextVersion(const std::string& diskDir, const std::string& name, const std::string& type) {
  int newest = 0;
  for (const HostFile& file : ListDirectory(diskDir))
    if (!file.isDirectory && file.name == name && file.type == type)
      newest = std::max(newest, file.version);
  return newest + 1;
}

std::string NewVersionPath(const std::string& diskDir, const std::string& name,
                           const std::string& type, int& version) {
  version = NextVersion(diskDir, name, type);
  // Puts the shown versions into the disk names first. If a.txt is shown as ;1 and kept its plain
  // name, a new A.TXT;2 would push it up to ;3, ahead of the new file. The access test is there
  // because rename replaces an existing target.
  for (const HostFile& file : ListDirectory(diskDir)) {
    if (file.isDirectory || file.name != name || file.type != type) continue;
    std::string numbered = diskDir + "/" + file.NameTypeVersion();
    if (file.diskPath != numbered && access(numbered.c_str(), F_OK) != 0)
      rename(file.diskPath.c_str(), numbered.c_str());
  }
  // Only the path is made here; the file itself does not exist yet.
  return diskDir + "/" + name + "." + type + ";" + std::to_string(version);
}

// The recursion ends because ReadFolder drops symbolic links, so none can lead back up. Each
// subdirectory counts one block besides its contents; files that have no VMS name are not counted.
uint64_t BlocksUsed(const std::string& diskPath) {
  uint64_t total = 0;
  for (const HostFile& file : ListDirectory(diskPath)) {
    total += file.Blocks();
    if (file.isDirectory) total += BlocksUsed(file.diskPath);
  }
  return total;
}

}  // namespace vmshost
