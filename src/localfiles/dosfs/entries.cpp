// Directory entries: find first/next, attributes, delete, rename, make and remove directory,
// free space, and the DOS date and time.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "localfiles/dosfs/dosfs_internal.h"

using namespace dosfs;

namespace {

bool ReadOnly(const struct stat& st) {
  mode_t w = geteuid() == 0           ? (S_IWUSR | S_IWGRP | S_IWOTH)
             : st.st_uid == geteuid() ? S_IWUSR
             : st.st_gid == getegid() ? S_IWGRP
                                      : S_IWOTH;
  return (st.st_mode & w) == 0;
}

uint8_t AttributesOf(const struct stat& st, std::string_view dosName, std::string_view host) {
  uint8_t a = 0;
  if (S_ISDIR(st.st_mode))
    a = kAttrDirectory;
  else if (S_ISREG(st.st_mode))
    a = kAttrArchive;
  else
    a = kAttrSystem;  // devices, pipes, sockets: nothing a file operation should open
  if (!host.empty() && host[0] == '.' && host != "." && host != "..") a |= kAttrHidden;
  if (ReadOnly(st) && !S_ISDIR(st.st_mode)) a |= kAttrReadOnly;
  return a;
}

FileEntry EntryOf(const struct stat& st, const std::string& dos, const std::string& host) {
  FileEntry e;
  e.name = PStr<12>(std::string_view(dos));
  e.attr = AttributesOf(st, dos, host);
  e.time = PackDosTime(st.st_mtime);
  e.size = S_ISDIR(st.st_mode)                    ? 0
           : uint64_t(st.st_size) > 0xFFFFFFFFull ? 0xFFFFFFFFu
                                                  : uint32_t(st.st_size);
  return e;
}

// Hidden, system and directory entries only when asked for; volume labels never exist.
bool Wanted(uint8_t attr, uint8_t asked) {
  // A hidden directory (0x12) asked for with 0x10 leaves 0x02 and is skipped. The read-only and
  // archive bits never keep an entry out.
  return (attr & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~asked) == 0;
}

bool IsCurrentDirectoryOrAbove(int drive, const std::vector<std::string>& dirs) {
  std::string target = JoinHost(drives[drive].root, dirs);
  // All drives are compared by host path, since the same directory can be current under another
  // letter.
  for (int n = 0; n < 26; ++n) {
    if (drives[n].root.empty()) continue;
    std::string cwd = JoinHost(drives[n].root, drives[n].cwd);
    // The added slash keeps a current directory "/a/bc" from blocking "/a/b".
    if (cwd == target || cwd.compare(0, target.size() + 1, target + "/") == 0) return true;
  }
  return false;
}

// rename(2) without replacing an existing target.
int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // These two can mean that the kernel or the file system lacks the flag, so the plain way is
  // tried. A directory moved into itself also gives EINVAL, and rename then reports it again.
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  struct stat st;
  // lstat also sees a dangling link, which rename would otherwise replace.
  if (lstat(to.c_str(), &st) == 0) return EEXIST;
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::string FcbForm(std::string_view name) {
  std::string fcb(11, ' ');
  if (name == "." || name == "..") {
    fcb.replace(0, name.size(), name);
    return fcb;
  }
  std::string upper = UpperDos(name);
  size_t dot = upper.find('.');
  std::string_view base = std::string_view(upper).substr(0, dot);
  std::string_view extension =
      dot == std::string::npos ? std::string_view() : std::string_view(upper).substr(dot + 1);
  auto fill = [&](std::string_view part, size_t at, size_t width) {
    // Characters beyond the width are dropped, and so is anything after a "*" in the same part.
    for (size_t i = 0; i < width && i < part.size(); ++i) {
      if (part[i] == '*') {
        for (size_t k = i; k < width; ++k) fcb[at + k] = '?';
        return;
      }
      fcb[at + i] = part[i];
    }
  };
  fill(base, 0, 8);
  fill(extension, 8, 3);
  return fcb;
}

bool DosMaskMatches(std::string_view mask, std::string_view name) {
  // The padding lets "?" match a missing character, so "A?.TXT" matches "A.TXT". A "*" without a
  // dot leaves the extension blank and matches only names without one.
  std::string m = FcbForm(mask), n = FcbForm(name);
  for (size_t i = 0; i < 11; ++i)
    if (m[i] != '?' && m[i] != n[i]) return false;
  return true;
}

uint32_t PackDosTime(int64_t unixSeconds) {
  time_t t = time_t(unixSeconds);
  struct tm tm;
  // A time that cannot be converted also gives 1.1.1980, at midnight.
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) return uint32_t(1 << 5 | 1) << 16;
  // The year has 7 bits, 1980 to 2107; later times are held at the last one that fits, 31.12.2107
  // 23:59:58.
  if (tm.tm_year > 207) return uint32_t(127 << 9 | 12 << 5 | 31) << 16 | (23 << 11 | 59 << 5 | 29);
  // 15.3.2024 13:45:31 gives the date 44<<9 | 3<<5 | 15 = 22639 and the time 13<<11 | 45<<5 | 15 =
  // 28079. Seconds are halved, so it reads back as 13:45:30.
  uint32_t date = uint32_t((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  uint32_t hms = uint32_t(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  return date << 16 | hms;
}

int64_t UnpackDosTime(uint32_t packed) {
  struct tm tm = {};
  uint16_t date = uint16_t(packed >> 16), hms = uint16_t(packed);
  tm.tm_year = 80 + (date >> 9);
  // Nothing is range-checked; mktime carries odd values over, so a packed 0 (month 0, day 0)
  // becomes 30.11.1979.
  tm.tm_mon = (date >> 5 & 15) - 1;
  tm.tm_mday = date & 31;
  tm.tm_hour = hms >> 11;
  tm.tm_min = hms >> 5 & 63;
  tm.tm_sec = (hms & 31) * 2;
  // Lets mktime work out whether summer time applied, as the packed form does not say.
  tm.tm_isdst = -1;
  return int64_t(mktime(&tm));
}

uint16_t DosFindFirst(const ShortStr& mask, uint8_t attributes, DosSearch& search) {
  search = DosSearch();
  Resolved r;
  if (uint16_t e = ResolvePath(mask, r, true)) return e == kDosFileNotFound ? kDosNoMoreFiles : e;
  // A mask that is only a directory, such as "C:\" or "..", finds nothing.
  if (r.dos.empty()) return kDosNoMoreFiles;
  std::string dir = r.HostDirectory();
  struct stat st;
  // A drive's root has no "." and "..", as under DOS; elsewhere they come before the sorted
  // entries.
  if (!r.dirs.empty() && (attributes & kAttrDirectory)) {
    for (const char* link : {".", ".."}) {
      if (DosMaskMatches(r.dos, link) && stat((dir + "/" + link).c_str(), &st) == 0)
        search.pending.push_back(EntryOf(st, link, link));
    }
  }
  std::shared_ptr<const DirListing> listing;
  if (uint16_t e = ReadDirectory(dir, listing)) return e;
  // Sizes, times and attributes are taken now for all matches, so files changed or deleted between
  // two calls of find next still appear as they were.
  for (const DirItem& item : listing->items) {
    if (!DosMaskMatches(r.dos, item.dos)) continue;
    if (stat(HostChild(dir, item.host).c_str(), &st) != 0) continue;  // a dangling link
    FileEntry e = EntryOf(st, item.dos, item.host);
    if (Wanted(e.attr, attributes)) search.pending.push_back(e);
  }
  return DosFindNext(search);
}

uint16_t DosFindNext(DosSearch& search) {
  // At the end, entry keeps the last match, and further calls go on returning 18.
  if (search.next >= search.pending.size()) return kDosNoMoreFiles;
  search.entry = search.pending[search.next++];
  return kDosOk;
}

uint16_t DosGetAttributes(const ShortStr& name, uint8_t& attributes) {
  Resolved r;
  if (uint16_t e = ResolvePath(name, r)) return e;
  if (!r.exists) return kDosFileNotFound;
  struct stat st;
  if (stat(r.HostPath().c_str(), &st) != 0) return FromErrno(errno);
  attributes = AttributesOf(st, r.dos, r.host);
  return kDosOk;
}

uint16_t DosDelete(const ShortStr& name) {
  Resolved r;
  if (uint16_t e = ResolvePath(name, r)) return Result(e);
  if (r.dos.empty()) return Result(kDosAccessDenied);
  if (!r.exists) return Result(kDosFileNotFound);
  struct stat st;
  // lstat judges a link by itself: a link to a directory is deleted like a file, and its target
  // stays.
  if (lstat(r.HostPath().c_str(), &st) != 0) return Result(FromErrno(errno));
  if (S_ISDIR(st.st_mode)) return Result(kDosAccessDenied);
  // A link's own mode bits say nothing about write protection, so it is not tested for them.
  if (!S_ISLNK(st.st_mode) && ReadOnly(st)) return Result(kDosAccessDenied);
  if (unlink(r.HostPath().c_str()) != 0) return Result(FromErrno(errno));
  ForgetListing(r.HostDirectory());
  return Result(kDosOk);
}

uint16_t DosRename(const ShortStr& oldName, const ShortStr& newName) {
  Resolved from, to;
  if (uint16_t e = ResolvePath(oldName, from)) return Result(e);
  if (from.dos.empty()) return Result(kDosAccessDenied);
  if (!from.exists) return Result(kDosFileNotFound);
  if (uint16_t e = ResolvePath(newName, to)) return Result(e);
  if (to.drive != from.drive) return Result(kDosNotSameDevice);
  if (to.dos.empty()) return Result(kDosAccessDenied);
  // Names match in any case, so renaming "a.txt" to "A.TXT" finds the same entry: it succeeds and
  // the host name keeps its case.
  if (to.exists) {
    // Renaming a name to itself changes nothing, as under DOS.
    bool same = to.HostPath() == from.HostPath();
    return Result(same ? kDosOk : kDosAccessDenied);
  }
  if (!NewNameAllowed(to.dos)) return Result(kDosAccessDenied);
  int err = RenameNoReplace(from.HostPath(), to.HostPath());
  if (err == EINVAL) err = EACCES;  // a directory into itself
  // Both directories are dropped, as an entry may have moved from one to the other.
  ForgetListing(from.HostDirectory());
  ForgetListing(to.HostDirectory());
  return Result(FromErrno(err));
}

uint16_t DosRenameMatching(const ShortStr& oldPattern, const ShortStr& newPattern) {
  Resolved from, to;
  if (uint16_t e = ResolvePath(oldPattern, from, true)) return Result(e);
  if (uint16_t e = ResolvePath(newPattern, to, true)) return Result(e);
  if (from.dos.empty() || to.dos.empty()) return Result(kDosFileNotFound);
  std::string dir = from.HostDirectory();
  std::shared_ptr<const DirListing> listing;
  if (uint16_t e = ReadDirectory(dir, listing)) return Result(e);
  // The renames change the directory; each new name is checked against it as it was.
  ForgetListing(dir);
  std::string oldFcb = FcbForm(from.dos), newFcb = FcbForm(to.dos);
  int renamed = 0;
  for (const DirItem& item : listing->items) {
    if (!DosMaskMatches(from.dos, item.dos)) continue;
    struct stat st;
    if (stat(HostChild(dir, item.host).c_str(), &st) != 0) continue;
    if (AttributesOf(st, item.dos, item.host) & (kAttrHidden | kAttrSystem)) continue;
    std::string itemFcb = FcbForm(item.dos), made = newFcb;
    for (size_t i = 0; i < 11; ++i)
      if (made[i] == '?') made[i] = itemFcb[i];
    // A base of blanks only gives npos + 1 = 0 and so an empty base, which IsValid83 then refuses.
    std::string base = made.substr(0, made.find_last_not_of(' ', 7) + 1);
    std::string extension = made.substr(8);
    extension.erase(extension.find_last_not_of(' ') + 1);
    std::string newName = base + (extension.empty() ? "" : "." + extension);
    // Has to come before the search for a clash, or an entry that keeps its name would clash with
    // itself.
    if (newName == item.dos) {
      ++renamed;
      continue;
    }
    if (!IsValid83(newName) || !ComponentIsSafe(newName)) return Result(kDosAccessDenied);
    // A name given up earlier in this loop still counts as taken. One newly made in it is not in
    // the listing, and RenameNoReplace catches that case.
    if (listing->FindDos(newName)) return Result(kDosAccessDenied);
    int err = RenameNoReplace(HostChild(dir, item.host), HostChild(dir, DosNameToHost(newName)));
    // The first failure ends the loop; entries renamed before it keep their new names.
    if (err) return Result(FromErrno(err));
    ++renamed;
  }
  return Result(renamed ? kDosOk : kDosFileNotFound);
}

uint16_t DosMakeDirectory(const ShortStr& path) {
  Resolved r;
  if (uint16_t e = ResolvePath(path, r))
    return Result(e == kDosFileNotFound ? kDosPathNotFound : e);
  if (r.dos.empty() || r.exists) return Result(kDosAccessDenied);
  if (!NewNameAllowed(r.dos)) return Result(kDosPathNotFound);
  if (mkdir(r.HostPath().c_str(), 0777) != 0) return Result(FromErrno(errno, true));
  ForgetListing(r.HostDirectory());
  return Result(kDosOk);
}

uint16_t DosRemoveDirectory(const ShortStr& path) {
  int drive;
  std::vector<std::string> dirs;
  if (uint16_t e = ResolveDirectory(path, drive, dirs)) return Result(e);
  if (dirs.empty()) return Result(kDosAccessDenied);  // a root
  struct stat st;
  std::string host = JoinHost(drives[drive].root, dirs);
  // ResolveDirectory accepts a link to a directory, but rmdir cannot remove one, so it is refused
  // here.
  if (lstat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Result(kDosPathNotFound);
  if (IsCurrentDirectoryOrAbove(drive, dirs)) return Result(kDosCurrentDirectory);
  // A directory that still holds entries gives 5.
  if (rmdir(host.c_str()) != 0) return Result(FromErrno(errno, true));
  // Its own listing goes too, so that a new directory under the same path does not inherit it.
  ForgetListing(host);
  dirs.pop_back();
  ForgetListing(JoinHost(drives[drive].root, dirs));
  return Result(kDosOk);
}

uint16_t DosDiskFree(uint8_t drive, uint64_t& bytes) {
  int n = drive == 0 ? currentDrive : drive - 1;
  if (uint16_t e = CheckDrive(n)) return e;
  struct statvfs vfs;
  // The current directory is asked first because another file system may be mounted below the
  // root; the root answers when that directory is gone.
  if (statvfs(JoinHost(drives[n].root, drives[n].cwd).c_str(), &vfs) != 0 &&
      statvfs(drives[n].root.c_str(), &vfs) != 0)
    return FromErrno(errno, true);
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
  // give 4,096,000 bytes. Both are widened first so that the product does not overflow 32 bits.
  bytes = uint64_t(vfs.f_bavail) * uint64_t(vfs.f_frsize);
  return kDosOk;
}
