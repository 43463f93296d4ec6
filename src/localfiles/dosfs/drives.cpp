// Drives, current directories and the resolution of DOS paths to host paths.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "localfiles/dosfs/dosfs_internal.h"
#include "platform/platform_options.h"

namespace dosfs {

// Turns DOS paths into host paths by walking one directory listing after another from a drive's
// root or current directory, and turns host paths back into DOS paths the same way. ResolvePath
// does the parsing and the lookup; the change of directory and the directory and host path
// services build on it. The drive table, the current drive and the last error are state shared by
// the whole process. InitDosfs has to run first: until then every root is empty and CheckDrive
// refuses every drive.
Drive drives[26];
// Counts from 0 here, so 2 is C:, while the public functions count from 1 and report the same
// drive as 3.
int currentDrive = 2;

namespace {

// Success is stored too, so a later operation that works wipes out an earlier error nobody has
// read.
uint16_t lastError = 0;

// stat follows symbolic links, so a link to a directory counts as one; a failure of any kind reads
// as "not a directory".
bool IsDirectory(const std::string& hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Empty parts are dropped: "/a//b/" gives "a" and "b", and "/" gives nothing.
std::vector<std::string> SplitHost(const std::string& path) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    if (j > i) out.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// The host directories of a drive's path, without the last component.
uint16_t WalkDirectories(int drive, std::vector<std::string>& dirs,
                         const std::vector<std::string_view>& parts) {
  // dirs is extended in place, so after an error it holds the part of the path walked so far.
  for (std::string_view part : parts) {
    if (part == ".") continue;
    // ".." drops the last name without asking the host, so behind a symbolic link it leads back to
    // the directory the DOS path came through.
    if (part == "..") {
      if (dirs.empty()) return kDosPathNotFound;  // never above the drive's root
      dirs.pop_back();
      continue;
    }
    // An empty part comes from a doubled backslash inside the path.
    if (part.empty() || !ComponentIsSafe(part) ||
        part.find_first_of("*?") != std::string_view::npos)
      return kDosPathNotFound;
    std::string dir = JoinHost(drives[drive].root, dirs);
    std::shared_ptr<const DirListing> listing;
    if (uint16_t e = ReadDirectory(dir, listing)) return e;
    const DirItem* found = listing->FindDos(TruncateTo83(part));
    // The listing holds files as well, so a match alone does not prove that the walk can go on
    // through it.
    if (!found || !IsDirectory(HostChild(dir, found->host))) return kDosPathNotFound;
    dirs.push_back(found->host);
  }
  return kDosOk;
}

}  // namespace

uint16_t Result(uint16_t error) {
  lastError = error;
  return error;
}

uint16_t FromErrno(int err, bool inPath) {
  // clang-format off
  switch (err) {
    case 0: return kDosOk;
    case ENOENT: return inPath ? kDosPathNotFound : kDosFileNotFound;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return kDosPathNotFound;
    case EMFILE: case ENFILE: return kDosTooManyOpenFiles;
    // An existing target ends up here as 5, not 80; a rename onto a taken name relies on that.
    case EACCES: case EPERM: case EROFS: case EISDIR: case ENOTEMPTY: case EEXIST:
    case ENOSPC: case EDQUOT: case EBUSY: case ETXTBSY:
      return kDosAccessDenied;
    case EBADF: return kDosInvalidHandle;
    case EXDEV: return kDosNotSameDevice;
    case EINVAL: return kDosInvalidFunction;
    case ENXIO: case ENODEV: case ENOMEDIUM: return kDosNotReady;
    default: return kDosGeneralFailure;
  }
  // clang-format on
}

uint16_t CheckDrive(int drive) {
  if (drive < 0 || drive >= 26) return kDosInvalidDrive;
  if (drives[drive].root.empty()) return drive < 2 ? kDosNotReady : kDosInvalidDrive;
  // Tested at each call, because a mapped directory can vanish while the program runs.
  if (!IsDirectory(drives[drive].root)) return kDosNotReady;
  return kDosOk;
}

std::string JoinHost(const std::string& root, const std::vector<std::string>& names) {
  // The root "/" is taken as empty so that names do not start with "//"; with no names at all the
  // slash is put back.
  std::string path = root == "/" ? "" : root;
  for (const std::string& n : names) path += "/" + n;
  return path.empty() ? "/" : path;
}

std::string HostChild(const std::string& hostDir, const std::string& name) {
  return (hostDir == "/" ? "" : hostDir) + "/" + name;
}

uint16_t ResolvePath(const ShortStr& path, Resolved& r, bool wildcardsInLast) {
  r = Resolved();
  // "/" separates components as "\" does, as DOS itself took it: /home/me/cap1.txt is
  // C:\HOME\ME\CAP1.TXT. No component can then hold a "/"; a run of them is one, as in a
  // Linux path.
  std::string slashed = path.str();
  std::replace(slashed.begin(), slashed.end(), '/', '\\');
  slashed.erase(std::unique(slashed.begin(), slashed.end(),
                            [](char a, char b) { return a == '\\' && b == '\\'; }),
                slashed.end());
  std::string_view p = slashed;
  r.drive = currentDrive;
  if (p.size() >= 2 && p[1] == ':') {
    unsigned char letter = p[0] & ~0x20;
    if (letter < 'A' || letter > 'Z') return kDosInvalidDrive;
    r.drive = letter - 'A';
    p.remove_prefix(2);
  }
  if (uint16_t e = CheckDrive(r.drive)) return e;
  if (p.empty() && path.size() == 0) return kDosPathNotFound;
  bool absolute = !p.empty() && p[0] == '\\';
  if (absolute) p.remove_prefix(1);
  std::vector<std::string_view> parts;
  while (true) {
    size_t bs = p.find('\\');
    parts.push_back(p.substr(0, bs));
    if (bs == std::string_view::npos) break;
    p.remove_prefix(bs + 1);
  }
  std::string_view last = parts.back();
  parts.pop_back();
  r.dirs = absolute ? std::vector<std::string>() : drives[r.drive].cwd;
  // "X:", "\" and a trailing backslash, ".", "..": the directory itself.
  if (last.empty() || last == "." || last == "..") {
    if (last.empty() && !parts.empty() && parts.back().empty()) return kDosPathNotFound;
    if (!last.empty()) parts.push_back(last);
    uint16_t e = WalkDirectories(r.drive, r.dirs, parts);
    r.exists = e == 0;
    return e;
  }
  if (uint16_t e = WalkDirectories(r.drive, r.dirs, parts)) return e;
  if (!ComponentIsSafe(last)) return kDosPathNotFound;
  r.dos = TruncateTo83(last);
  if (wildcardsInLast) return kDosOk;
  if (r.dos.find_first_of("*?") != std::string::npos) return kDosFileNotFound;
  std::shared_ptr<const DirListing> listing;
  if (uint16_t e = ReadDirectory(r.HostDirectory(), listing)) return e;
  if (const DirItem* item = listing->FindDos(r.dos)) {
    r.host = item->host;
    r.exists = true;
    return kDosOk;
  }
  // A new entry is made under the name as given, in its case, cut to 8.3 as DOS cuts.
  std::string given(last);
  size_t dot = given.find('.');
  if (dot == std::string::npos || dot + 1 == given.size())
    given = given.substr(0, std::min<size_t>(dot, 8));
  else
    given = given.substr(0, std::min<size_t>(dot, 8)) + "." + given.substr(dot + 1, 3);
  r.host = DosNameToHost(given);
  return kDosOk;
}

uint16_t ResolveDirectory(const ShortStr& path, int& drive, std::vector<std::string>& dirs) {
  Resolved r;
  // An error 2 becomes 3, since the whole path is meant to be a directory.
  if (uint16_t e = ResolvePath(path, r)) return e == kDosFileNotFound ? kDosPathNotFound : e;
  drive = r.drive;
  dirs = r.dirs;
  if (r.dos.empty()) return kDosOk;
  if (!r.exists || !IsDirectory(r.HostPath())) return kDosPathNotFound;
  dirs.push_back(r.host);
  return kDosOk;
}

bool DriveOfHostPath(const std::string& hostPath, int& drive, std::vector<std::string>& names) {
  if (hostPath.empty() || hostPath[0] != '/') return false;
  // "." and ".." are taken as they read, so that the drive is that of the path written.
  std::vector<std::string> absolute;
  for (const std::string& part : SplitHost(hostPath)) {
    if (part == ".") continue;
    if (part != "..")
      absolute.push_back(part);
    else if (!absolute.empty())
      absolute.pop_back();
  }
  std::string path = JoinHost("/", absolute);
  // The drive whose root holds the path most closely; C: when two are as close.
  size_t best = 0;
  bool found = false;
  for (int n = 0; n < 26; ++n) {
    const std::string& root = drives[n].root;
    if (root.empty()) continue;
    bool inside = root == "/" || path == root ||
                  (path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
    if (inside && (!found || root.size() > best || (root.size() == best && n == 2))) {
      best = root.size();
      drive = n;
      found = true;
    }
  }
  if (!found) return false;
  const std::string& root = drives[drive].root;
  names = SplitHost(root == "/" ? path : path.substr(root.size()));
  return true;
}

uint16_t DosPathOfNames(int drive, const std::vector<std::string>& names, ShortStr& dosPath) {
  std::string text = std::string(1, char('A' + drive)) + ":\\";
  std::vector<std::string> walked;
  for (const std::string& host : names) {
    std::shared_ptr<const DirListing> listing;
    // Each level is read because an alias can only be found in the listing of the directory that
    // holds the name.
    if (uint16_t e = ReadDirectory(JoinHost(drives[drive].root, walked), listing)) return e;
    const DirItem* found = listing->FindHost(host);
    if (!found) return kDosPathNotFound;
    // The text already starts with "C:\", so the first name needs no separator.
    if (!walked.empty()) text += '\\';
    text += found->dos;
    walked.push_back(host);
  }
  // 255 characters is the most a ShortStr holds. On this and the other errors dosPath is left
  // unchanged.
  if (text.size() > 255) return kDosPathNotFound;
  dosPath = ShortStr(text);
  return kDosOk;
}

void FollowCurrentDirectory() {
  if (CheckDrive(currentDrive) == 0) {
    std::string dir = JoinHost(drives[currentDrive].root, drives[currentDrive].cwd);
    if (chdir(dir.c_str()) != 0) {
      // The directory went away under us; the next operation reports it.
    }
  }
}

}  // namespace dosfs

using namespace dosfs;

void InitDosfs() {
  ForgetListings();
  for (Drive& d : drives) d = Drive();
  drives[2].root = "/";
  for (const auto& [letter, dir] : platformOptions.drives) {
    int n = (letter & ~0x20) - 'A';
    if (n < 0 || n >= 26) continue;
    char real[PATH_MAX];
    drives[n].root = realpath(dir.c_str(), real) ? std::string(real) : dir;
  }
  currentDrive = 2;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) {
    std::vector<std::string> names;
    if (DriveOfHostPath(cwd, currentDrive, names)) drives[currentDrive].cwd = names;
  }
  lastError = 0;
}

uint16_t TakeDosError() {
  uint16_t e = lastError;
  lastError = 0;
  return e;
}

uint16_t PeekDosError() { return lastError; }

uint8_t DosCurrentDrive() { return uint8_t(currentDrive + 1); }

uint16_t DosSetDrive(uint8_t drive) {
  // Drive 0 becomes -1 and is refused as invalid; here it does not stand for the current drive.
  if (uint16_t e = CheckDrive(int(drive) - 1)) return Result(e);
  currentDrive = drive - 1;
  FollowCurrentDirectory();
  return Result(kDosOk);
}

uint16_t DosGetCurrentDirectory(uint8_t drive, ShortStr& path) {
  int n = drive == 0 ? currentDrive : drive - 1;
  if (uint16_t e = CheckDrive(n)) return Result(e);
  return Result(DosPathOfNames(n, drives[n].cwd, path));
}

uint16_t DosPathOfHost(const std::string& hostPath, ShortStr& dosPath) {
  int drive;
  std::vector<std::string> names;
  if (!DriveOfHostPath(hostPath, drive, names)) return kDosPathNotFound;
  return DosPathOfNames(drive, names, dosPath);
}

uint16_t DosChangeDirectory(const ShortStr& path) {
  int drive;
  std::vector<std::string> dirs;
  if (uint16_t e = ResolveDirectory(path, drive, dirs)) return Result(e);
  // A directory that may not be entered is refused before cwd changes, so a failure leaves the old
  // current directory in force.
  if (access(JoinHost(drives[drive].root, dirs).c_str(), X_OK) != 0)
    return Result(FromErrno(errno, true));
  drives[drive].cwd = dirs;
  // For another drive only its table entry changes; the process moves there once DosSetDrive
  // selects that drive.
  if (drive == currentDrive) FollowCurrentDirectory();
  return Result(kDosOk);
}

uint16_t DosHostPath(const ShortStr& name, std::string& hostPath) {
  Resolved r;
  if (uint16_t e = ResolvePath(name, r)) return Result(e);
  hostPath = r.HostPath();
  return Result(kDosOk);
}
