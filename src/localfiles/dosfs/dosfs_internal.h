// What the parts of dosfs share: the drive table, the mapping of host names to DOS names,
// path resolution and error bookkeeping.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "localfiles/dosfs/dosfs.h"

namespace dosfs {

struct Drive {
  std::string root;              // host directory of the drive's root; empty: unmapped
  std::vector<std::string> cwd;  // host names from the root down to the current directory
};
extern Drive drives[26];
extern int currentDrive;  // 0 = A:

// Records the number for TakeDosError and returns it.
uint16_t Result(uint16_t error);
// The DOS number for an errno. inPath: the failing name was a directory on the way.
uint16_t FromErrno(int err, bool inPath = false);

// 0 when the drive (0-based) can be used, else 15 or 21.
uint16_t CheckDrive(int drive);
std::string JoinHost(const std::string& root, const std::vector<std::string>& names);
// The host path of an entry of a host directory.
std::string HostChild(const std::string& hostDir, const std::string& name);

// CP437 <-> UTF-8 for names. false: the host name has no CP437 form.
bool HostNameToDos(std::string_view host, std::string& dos);
std::string DosNameToHost(std::string_view dos);
// ASCII letters and the Finnish letters to upper case.
std::string UpperDos(std::string_view dos);
// A valid 8.3 name in any case: base 1..8 and extension 0..3 characters DOS names hold.
bool IsValid83(std::string_view dos);
// A name that creating or renaming may give: valid 8.3, no wildcards.
bool NewNameAllowed(std::string_view dos);
// A name as DOS reads it: upper case, base cut to 8 and extension to 3 characters.
std::string TruncateTo83(std::string_view dos);
// No "/", NUL or control characters, and ".." only as the whole component.
bool ComponentIsSafe(std::string_view component);

struct DirItem {
  std::string host;  // the name on the host
  std::string dos;   // the 8.3 name or alias it is shown under
};
// The entries of a host directory (without "." and "..") with their DOS names. Aliases
// stay the same for the run.
struct DirListing {
  std::vector<DirItem> items;    // sorted by DOS name
  std::vector<uint32_t> byHost;  // positions in items, in the order of the host names
  const DirItem* FindDos(std::string_view dos) const;
  const DirItem* FindHost(std::string_view host) const;
};
// The listing of a host directory. A directory that has not changed since it was last read
// is not read again; a listing stays valid for as long as it is held, whatever the
// directory does meanwhile.
uint16_t ReadDirectory(const std::string& hostDir, std::shared_ptr<const DirListing>& listing);
// The same as a copy, sorted by DOS name.
uint16_t ListDirectory(const std::string& hostDir, std::vector<DirItem>& items);
// After an operation that changed a host directory: it is read again next time, whatever
// its time stamps say.
void ForgetListing(const std::string& hostDir);
void ForgetListings();

struct Resolved {
  int drive = 0;
  std::vector<std::string> dirs;  // host names from the root to the directory that holds it
  std::string dos;                // the last component as DOS reads it; empty: the directory itself
  std::string host;               // its host name: the existing entry, or the one to create
  bool exists = false;
  std::string HostDirectory() const { return JoinHost(drives[drive].root, dirs); }
  std::string HostPath() const {
    return dos.empty() ? HostDirectory() : HostChild(HostDirectory(), host);
  }
};
// Resolves every directory of the path (3 when one is missing or unsafe) and looks up the
// last component, which may be missing. wildcardsInLast: the last component is a mask.
uint16_t ResolvePath(const ShortStr& path, Resolved& r, bool wildcardsInLast = false);

// A path that names a directory: its drive and host names from the root (3 when it is not
// an existing directory).
uint16_t ResolveDirectory(const ShortStr& path, int& drive, std::vector<std::string>& dirs);

// The drive of an absolute host path (the one whose root holds it most closely) and the
// host names below that root; false when no drive holds it.
bool DriveOfHostPath(const std::string& hostPath, int& drive, std::vector<std::string>& names);
// "X:\DIR\SUB" for host names below a drive's root.
uint16_t DosPathOfNames(int drive, const std::vector<std::string>& names, ShortStr& dosPath);

// Keeps the process's working directory on the current directory of the current drive,
// so that host paths that other code opens relative to it mean what the user sees.
void FollowCurrentDirectory();

}  // namespace dosfs
