// The DOS file services, over POSIX. The rest of the program names files the way it did
// under MS-DOS: drive letters, backslashes, 8.3 names in upper case, masks with * and ?,
// attributes, DOS error numbers. This layer maps that onto the host's file system:
//
// - Drives: C: is "/" unless --drive maps it elsewhere; --drive=X:DIR maps more letters.
//   A: and B: are "not ready" unless mapped; other unmapped letters are invalid drives.
//   Each drive has its current directory; the start is the process's working directory.
//   A path can never climb above its drive's root.
// - Names are matched without regard to case. A host name that is a valid 8.3 name is
//   shown upper-cased; any other (too long, two dots, characters DOS lacks, a clash of case
//   with another name) is shown under an alias NAME~N.EXT that stays the same for the run
//   and maps back to the host name in every operation. Host names are UTF-8; DOS names are
//   CP437, converted both ways.
// - Every operation returns a DOS error number (0 = success). The file and directory
//   operations also leave it where TakeDosError (and so the I/O error notice) finds it, as
//   IOResult did; the searches, attributes, file times and free space do not, as DosError.
// - Paths: "/" separates components as "\" does (DOS took both), so /home/me/x.txt is
//   C:\HOME\ME\X.TXT.
// - Safety: a name component holding NUL or a control character is refused, and ".."
//   is accepted only as a whole component, so that a name that came from outside (a
//   received file header, a typed name, a line of a file of names) can never reach a place
//   outside the directory it was meant for.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/pstr.h"

// DOS error numbers, as the I/O error notice shows them.
constexpr uint16_t kDosOk = 0;
constexpr uint16_t kDosInvalidFunction = 1;
constexpr uint16_t kDosFileNotFound = 2;
constexpr uint16_t kDosPathNotFound = 3;
constexpr uint16_t kDosTooManyOpenFiles = 4;
constexpr uint16_t kDosAccessDenied = 5;
constexpr uint16_t kDosInvalidHandle = 6;
constexpr uint16_t kDosInvalidAccess = 12;
constexpr uint16_t kDosInvalidDrive = 15;
constexpr uint16_t kDosCurrentDirectory = 16;
constexpr uint16_t kDosNotSameDevice = 17;
constexpr uint16_t kDosNoMoreFiles = 18;
constexpr uint16_t kDosNotReady = 21;
constexpr uint16_t kDosSeekError = 25;
constexpr uint16_t kDosWriteFault = 29;
constexpr uint16_t kDosReadFault = 30;
constexpr uint16_t kDosGeneralFailure = 31;
constexpr uint16_t kDosFileExists = 80;

// Attribute bits of a directory entry.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolumeLabel = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
constexpr uint8_t kAttrAnyFile = 0x3F;

// One directory entry as the directory search returns it.
struct FileEntry {
  PStr<12> name;  // up to 8, a dot and up to 3; "." and ".." for the directory links
  uint8_t attr = 0;
  uint32_t time = 0;  // DOS packed: date in the high word, time in the low word
  uint32_t size = 0;  // bytes; larger files show 4,294,967,295
};

// The state of one find first/next, as DOS kept it in the disk transfer area.
struct DosSearch {
  FileEntry entry;                 // the entry found last
  std::vector<FileEntry> pending;  // what find next will return, in order
  size_t next = 0;
};

// Sets up the drives from platformOptions.drives and the current directory from the
// process's working directory. Called at start-up (and by tests after changing either).
void InitDosfs();

// The number of the last file or directory operation (0 = success), cleared by reading it.
uint16_t TakeDosError();
uint16_t PeekDosError();

// Drives count from 1 (A:). 0 means the current drive where an operation takes a drive.
uint8_t DosCurrentDrive();
uint16_t DosSetDrive(uint8_t drive);
// "C:\DIR\SUB" ("C:\" at the root), with the names as DOS shows them.
uint16_t DosGetCurrentDirectory(uint8_t drive, ShortStr& path);
// Changes the current directory of the path's drive (or the current drive); like DOS, it
// does not make that drive the current one.
uint16_t DosChangeDirectory(const ShortStr& path);
uint16_t DosMakeDirectory(const ShortStr& path);
uint16_t DosRemoveDirectory(const ShortStr& path);
uint16_t DosDelete(const ShortStr& name);
// Renames a file or directory; the new name may name another directory of the same drive.
// An existing target is not replaced (5).
uint16_t DosRename(const ShortStr& oldName, const ShortStr& newName);
// The rename of the FCB service: every entry of the directory (files and directories, not
// hidden or system ones) that the old name matches, "?" as a wildcard, gets the new name,
// where a "?" keeps the old name's character at that position.
uint16_t DosRenameMatching(const ShortStr& oldPattern, const ShortStr& newPattern);

// Find first/next: mask is a path whose last part may hold * and ?. Normal files are always
// found; hidden, system and directory entries only when attributes asks for them. 18 when
// nothing (more) matches.
uint16_t DosFindFirst(const ShortStr& mask, uint8_t attributes, DosSearch& search);
uint16_t DosFindNext(DosSearch& search);
// The attributes of one existing entry.
uint16_t DosGetAttributes(const ShortStr& name, uint8_t& attributes);

enum DosAccess : uint8_t { kDosReadOnly = 0, kDosWriteOnly = 1, kDosReadWrite = 2 };
// Handles are small non-negative numbers; only handles that dosfs opened are accepted.
uint16_t DosOpen(const ShortStr& name, DosAccess access, int& handle);
// Creates the file, or empties an existing one, open for reading and writing. A symbolic
// link of that name is replaced by the new file; nothing is written through it.
uint16_t DosCreate(const ShortStr& name, int& handle);
// The name is a symbolic link (to a file, a directory, or nowhere).
bool DosIsLink(const ShortStr& name);
// DosCreate, except when name's last part is the alias that source is shown under: the file
// made is then source's host name, so a copy of "A very long name.text" (AVERYL~1.TEX) to
// another directory keeps that name, and a file shown there under the same alias stays as
// it is. created: how the new file is named from now on (name, or the alias the long name
// has in its directory).
uint16_t DosCreateLike(const ShortStr& name, const ShortStr& source, int& handle,
                       ShortStr& created);
// Creates a file that must not exist yet (80 when it does).
uint16_t DosCreateNew(const ShortStr& name, int& handle);
uint16_t DosRead(int handle, void* buffer, uint32_t count, uint32_t& done);
// A full disk is no error: done is then less than count, as under DOS.
uint16_t DosWrite(int handle, const void* buffer, uint32_t count, uint32_t& done);
enum DosSeekFrom : uint8_t { kDosSeekStart = 0, kDosSeekCurrent = 1, kDosSeekEnd = 2 };
uint16_t DosSeek(int handle, int64_t offset, DosSeekFrom from, int64_t& position);
uint16_t DosClose(int handle);
uint16_t DosGetFileTime(int handle, uint32_t& packed);
uint16_t DosSetFileTime(int handle, uint32_t packed);
// Free bytes on a drive (0 = current).
uint16_t DosDiskFree(uint8_t drive, uint64_t& bytes);

// The host path that a DOS name stands for: of the existing entry, or the one that creating
// it would make. For the few places that must hand a path to the host (a program to run).
uint16_t DosHostPath(const ShortStr& name, std::string& hostPath);

// The DOS path of an existing absolute host path ("C:\SYS\ZANTO\ZANTO"), on the drive
// whose root holds it most closely. Reports through the return value only.
uint16_t DosPathOfHost(const std::string& hostPath, ShortStr& dosPath);

// DOS date and time packing, in local time; dates before 1980 become 1.1.1980.
uint32_t PackDosTime(int64_t unixSeconds);
int64_t UnpackDosTime(uint32_t packed);

// The 11-character form of the FCB: the base padded to 8, the extension padded to 3, a "*"
// filling the rest of its part with "?". "." and ".." keep their dots.
std::string FcbForm(std::string_view name);
// A DOS mask matches a DOS name (both in any case); "*.*" matches names without an
// extension too.
bool DosMaskMatches(std::string_view mask, std::string_view name);
// A character that a DOS name may hold (besides the dot between base and extension).
bool DosNameCharacter(uint8_t c);
