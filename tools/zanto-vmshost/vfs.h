// The versioned file system of DUA0:[USER], kept in an ordinary directory tree.
//
// A file is stored as NAME.TYPE;N. A file without a version in its name (C-Kermit
// writes them so, and keeps the one it would overwrite as NAME.TYPE.~K~) counts as the
// next version of its name, so nothing on disk has to be renamed to be seen; it is given
// its number in its name when a newer version is made here.
// A directory [.SUB] is the sub-folder SUB and is listed as SUB.DIR;1. Names that are
// not VMS names (dot files, blanks, ...) and symbolic links are not part of the volume:
// they are neither listed nor followed, so nothing outside the tree can be reached.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "filespec.h"

namespace vmshost {

struct HostFile {
  std::string name;  // upper case
  std::string type;
  int version = 1;
  bool isDirectory = false;
  std::string diskPath;  // where it is stored
  uint64_t bytes = 0;
  struct timespec modified {};

  std::string NameTypeVersion() const;  // NAME.TYPE;N
  uint32_t Blocks() const;              // 512-byte blocks, rounded up; a directory takes 1
};

struct Volume {
  std::string root;  // absolute path of [USER]
};

// The folder of a directory, looked up without regard to case; false when it does not exist.
bool FindDirectory(const Volume& volume, const DirPath& dir, std::string& diskPath);

// Every file and subdirectory of a folder, sorted by name and type, newest version first.
std::vector<HostFile> ListDirectory(const std::string& diskPath);

// The files of `spec` (name and type filled in, see FillDefaults) among `all`. Without a
// version `versionDefault` applies.
enum class VersionDefault { All, Newest };
std::vector<HostFile> SelectFiles(const std::vector<HostFile>& all, const FileSpec& spec,
                                  VersionDefault versionDefault);

// The regular files of a folder whose names are no VMS names (C-Kermit writes a name it is
// sent as it comes, "HASH#1.BIN" say): no part of the volume's listings, but what a
// wildcard request for files still reaches, as C-Kermit's own matching did. Dot files are
// not among them.
std::vector<std::string> OtherFiles(const std::string& diskPath);

// The number a new version of NAME.TYPE in the folder gets.
int NextVersion(const std::string& diskDir, const std::string& name, const std::string& type);
// The path for a new version of NAME.TYPE in the folder; an unversioned file of that name
// gets its number in its name first, so the new one is really the newest.
std::string NewVersionPath(const std::string& diskDir, const std::string& name,
                           const std::string& type, int& version);

// Blocks taken by every file and subdirectory below the folder.
uint64_t BlocksUsed(const std::string& diskPath);

}  // namespace vmshost
