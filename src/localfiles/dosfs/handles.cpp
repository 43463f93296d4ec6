// File handles: open, create, read, write, seek, close, file date and time.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "localfiles/dosfs/dosfs_internal.h"

using namespace dosfs;

namespace {

// Handles given to callers are the host's own descriptor numbers. The set records which ones were
// opened here, so that a call with another number, such as 0 to 2 for the standard streams, gets
// kDosInvalidHandle instead of acting on it.
std::set<int> openHandles;

bool Known(int handle) { return openHandles.count(handle) != 0; }

// Opens without blocking on a pipe or device, and keeps only regular files.
uint16_t OpenRegular(const std::string& path, int flags, int& handle) {
  // Without O_NONBLOCK, opening a pipe that has no writer would hang before the type could be
  // checked. The 0666 matters only with O_CREAT, and the umask reduces it.
  int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return FromErrno(errno);
  struct stat st;
  // The check is made on the open descriptor, not on the path, so what is tested is what will be
  // used.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return kDosAccessDenied;
  }
  // The flag was wanted only for the open; later reads and writes should wait in the normal way.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  openHandles.insert(fd);
  handle = fd;
  return kDosOk;
}

}  // namespace

uint16_t DosOpen(const ShortStr& name, DosAccess access, int& handle) {
  // Set before the first check, so each failure leaves -1. OpenBufferedRead uses this to see
  // whether there is something to close.
  handle = -1;
  Resolved r;
  if (uint16_t e = ResolvePath(name, r)) return Result(e);
  if (r.dos.empty()) return Result(kDosAccessDenied);
  if (!r.exists) return Result(kDosFileNotFound);
  int flags = access == kDosReadOnly ? O_RDONLY : access == kDosWriteOnly ? O_WRONLY : O_RDWR;
  if (access > kDosReadWrite) return Result(kDosInvalidAccess);
  return Result(OpenRegular(r.HostPath(), flags, handle));
}

uint16_t DosCreate(const ShortStr& name, int& handle) {
  handle = -1;
  Resolved r;
  if (uint16_t e = ResolvePath(name, r))
    return Result(e == kDosFileNotFound ? kDosPathNotFound : e);
  if (r.dos.empty()) return Result(kDosAccessDenied);
  const std::string path = r.HostPath();
  struct stat st;
  if (r.exists && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // A symbolic link in the way is an entry of this directory like any other, never a way
    // to where it points (a file or directory elsewhere, or nothing): it gives its place
    // to the new file, and what it pointed at stays as it was.
    if (unlink(path.c_str()) != 0) return Result(FromErrno(errno));
  } else if (r.exists) {
    uint8_t attr = 0;
    if (uint16_t e = DosGetAttributes(name, attr)) return Result(e);
    if (attr & (kAttrDirectory | kAttrSystem | kAttrReadOnly)) return Result(kDosAccessDenied);
  } else if (!NewNameAllowed(r.dos)) {
    return Result(kDosPathNotFound);
  }
  // A link that appears in the meantime is refused, not followed.
  uint16_t e = OpenRegular(path, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW, handle);
  ForgetListing(r.HostDirectory());
  return Result(e);
}

bool DosIsLink(const ShortStr& name) {
  Resolved r;
  struct stat st;
  return ResolvePath(name, r) == kDosOk && r.exists && !r.dos.empty() &&
         lstat(r.HostPath().c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

namespace {

// Shown under an alias: a long name, or one that no 8.3 name holds in this case.
bool IsAlias(const Resolved& r) {
  std::string dos;
  return !HostNameToDos(r.host, dos) || UpperDos(dos) != r.dos;
}

}  // namespace

uint16_t DosCreateLike(const ShortStr& name, const ShortStr& source, int& handle,
                       ShortStr& created) {
  handle = -1;
  created = name;
  Resolved r, from;
  if (ResolvePath(name, r) != kDosOk || r.dos.empty() || ResolvePath(source, from) != kDosOk ||
      !from.exists || from.dos != r.dos || from.host == r.host || !NewNameAllowed(r.dos) ||
      !IsAlias(from))
    return DosCreate(name, handle);
  // The target directory shows another file under this name (its own long name's alias),
  // or none: the copy gets the source's host name, and that other file stays as it is.
  const std::string directory = r.HostDirectory();
  std::shared_ptr<const DirListing> listing;
  if (ReadDirectory(directory, listing) != kDosOk) return DosCreate(name, handle);
  std::string_view path = name.view();
  created = ShortStr(path.substr(0, path.find_last_of("\\/:") + 1));
  if (const DirItem* same = listing->FindHost(from.host)) {
    created.Append(same->dos);  // there already, under a number of its own: replaced
    return DosCreate(created, handle);
  }
  uint16_t e = OpenRegular(HostChild(directory, from.host), O_RDWR | O_CREAT | O_EXCL, handle);
  ForgetListing(directory);
  const DirItem* item = nullptr;
  if (!e && ReadDirectory(directory, listing) == kDosOk && (item = listing->FindHost(from.host)))
    created.Append(item->dos);
  else
    created = name;
  return Result(e);
}

uint16_t DosCreateNew(const ShortStr& name, int& handle) {
  handle = -1;
  Resolved r;
  if (uint16_t e = ResolvePath(name, r))
    return Result(e == kDosFileNotFound ? kDosPathNotFound : e);
  if (r.dos.empty()) return Result(kDosAccessDenied);
  if (r.exists) return Result(kDosFileExists);
  if (!NewNameAllowed(r.dos)) return Result(kDosPathNotFound);
  uint16_t e = OpenRegular(r.HostPath(), O_RDWR | O_CREAT | O_EXCL, handle);
  bool exists = e == kDosAccessDenied && errno == EEXIST;
  ForgetListing(r.HostDirectory());
  return Result(exists ? kDosFileExists : e);
}

// Repeats short reads until count is reached, so kDosOk with done below count means the end of the
// file. After an error, done still tells how much arrived.
uint16_t DosRead(int handle, void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (!Known(handle)) return Result(kDosInvalidHandle);
  auto* p = static_cast<uint8_t*>(buffer);
  while (done < count) {
    ssize_t n = read(handle, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Result(errno == EIO ? kDosReadFault : FromErrno(errno));
    if (n == 0) break;
    done += uint32_t(n);
  }
  return Result(kDosOk);
}

uint16_t DosWrite(int handle, const void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (!Known(handle)) return Result(kDosInvalidHandle);
  auto* p = static_cast<const uint8_t*>(buffer);
  // If 1000 bytes are asked for and the disk fills after 600, the next write fails with ENOSPC and
  // the caller gets kDosOk with done = 600. CopyFile and WriteOut therefore compare the counts.
  while (done < count) {
    ssize_t n = write(handle, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A full disk shows as a short write, which the caller must notice.
    if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) break;
    if (n < 0) return Result(errno == EIO ? kDosWriteFault : FromErrno(errno));
    if (n == 0) break;
    done += uint32_t(n);
  }
  return Result(kDosOk);
}

uint16_t DosSeek(int handle, int64_t offset, DosSeekFrom from, int64_t& position) {
  if (!Known(handle)) return Result(kDosInvalidHandle);
  int whence = from == kDosSeekStart ? SEEK_SET : from == kDosSeekCurrent ? SEEK_CUR : SEEK_END;
  off_t at = lseek(handle, off_t(offset), whence);
  if (at < 0) return Result(kDosSeekError);
  position = int64_t(at);
  return Result(kDosOk);
}

uint16_t DosClose(int handle) {
  if (!Known(handle)) return Result(kDosInvalidHandle);
  openHandles.erase(handle);
  if (close(handle) != 0 && errno != EINTR)
    return Result(errno == EIO ? kDosWriteFault : FromErrno(errno));
  return Result(kDosOk);
}

uint16_t DosGetFileTime(int handle, uint32_t& packed) {
  if (!Known(handle)) return kDosInvalidHandle;
  struct stat st;
  if (fstat(handle, &st) != 0) return FromErrno(errno);
  packed = PackDosTime(st.st_mtime);
  return kDosOk;
}

uint16_t DosSetFileTime(int handle, uint32_t packed) {
  if (!Known(handle)) return kDosInvalidHandle;
  struct timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time alone; only the modification time in times[1] is set.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = time_t(UnpackDosTime(packed));
  times[1].tv_nsec = 0;
  if (futimens(handle, times) != 0) return FromErrno(errno);
  return kDosOk;
}
