// RENAME SRC DEST, of files (the newest version of each unless versions are named) or of
// NAME.DIR; wildcards in the source, "*" fields in the destination, as VMS takes them.
#include <unistd.h>

#include <algorithm>

#include "commands.h"
#include "messages.h"

namespace vmshost {

namespace {

const std::vector<QualifierDef> kQualifiers = {{"CONFIRM", 4}, {"LOG", 3}};

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string NotRenamed(const HostFile& file, const DirPath& dir, std::string_view reason) {
  return "%RENAME-E-NOTRENAMED, " + FullName(dir, file.name, file.type, file.version) +
         " not renamed\r\n" + std::string(reason);
}

// Renames one file; "" when done, else the message. Each file looks at its directory
// afresh, so it sees what the files before it in the same command became.
std::string RenameOne(const HostFile& file, const Located& from, const Located& to) {
  FileSpec dest = to.spec;
  // What the new name leaves out, or gives as "*", comes from the old one.
  dest.name = !dest.hasName || dest.name == "*" ? file.name : dest.name;
  dest.type = !dest.hasType || dest.type == "*" ? file.type : dest.type;
  const DirPath& dir = from.spec.directory;

  if (file.isDirectory) {
    if (dest.type != "DIR" || (dest.versionKind == VersionKind::Exact && dest.version != 1))
      return NotRenamed(file, dir, kSyntax);
    // A directory cannot go below itself.
    DirPath self = dir;
    self.push_back(file.name);
    if (dest.directory.size() >= self.size() &&
        std::equal(self.begin(), self.end(), dest.directory.begin()))
      return NotRenamed(file, dir, kNoPriv);
    std::string target = to.diskDir + "/" + dest.name;
    for (const HostFile& other : ListDirectory(to.diskDir))
      if (other.isDirectory && other.name == dest.name && other.diskPath != file.diskPath)
        return NotRenamed(file, dir, kFileExists);
    if (rename(file.diskPath.c_str(), target.c_str()) != 0) return NotRenamed(file, dir, kNoPriv);
    return "";
  }

  if (dest.type == "DIR") return NotRenamed(file, dir, kSyntax);
  int version = file.version;
  std::vector<HostFile> existing = ListDirectory(to.diskDir);
  auto taken = [&](int v) {
    for (const HostFile& other : existing)
      if (!other.isDirectory && other.name == dest.name && other.type == dest.type &&
          other.version == v && other.diskPath != file.diskPath)
        return true;
    return false;
  };
  std::string target;
  if (dest.versionKind == VersionKind::Exact) {
    version = dest.version;
    if (taken(version)) return NotRenamed(file, dir, kFileExists);
    target = to.diskDir + "/" + dest.name + "." + dest.type + ";" + std::to_string(version);
  } else if (!taken(version) && (dest.versionKind == VersionKind::Unspecified ||
                                 dest.versionKind == VersionKind::All)) {
    // No version, or ";*": the file keeps its own number while that is free.
    target = to.diskDir + "/" + dest.name + "." + dest.type + ";" + std::to_string(version);
  } else {
    target = NewVersionPath(to.diskDir, dest.name, dest.type, version);
  }
  if (Exists(target) && target != file.diskPath) return NotRenamed(file, dir, kFileExists);
  if (rename(file.diskPath.c_str(), target.c_str()) != 0) return NotRenamed(file, dir, kNoPriv);
  return "";
}

// "*" as a whole field of the new name stands for the old one's; any other wildcard there
// means nothing to VMS.
bool DestinationWildcardsValid(const FileSpec& spec) {
  auto fieldOk = [](const std::string& field) { return !HasWildcards(field) || field == "*"; };
  return fieldOk(spec.name) && fieldOk(spec.type);
}

}  // namespace

void RenameCommand(Session& session, const CommandLine& command) {
  if (!CheckCommand(session, command, kQualifiers, 2, 2)) return;
  Located from, to;
  if (!LocateSpec(session, command.params[0], true, from)) return;
  if (!LocateSpec(session, command.params[1], true, to)) return;
  if (!from.spec.hasName) return Fail(session, kSyntax);
  if (!DestinationWildcardsValid(to.spec)) return Fail(session, kWildNotAllowed);
  FillDefaults(from.spec, "", "");
  std::vector<HostFile> found =
      SelectFiles(ListDirectory(from.diskDir), from.spec, VersionDefault::Newest);
  if (found.empty()) return Fail(session, SearchFail("RENAME", from.spec, kFileNotFound));
  if (!to.spec.hasDirectory) {
    to.spec.directory = from.spec.directory;
    to.diskDir = from.diskDir;
  }
  // Each file on its own: one that cannot be renamed is reported and the others go on.
  std::string report;
  for (const HostFile& file : found) {
    std::string failed = RenameOne(file, from, to);
    if (!failed.empty()) report += failed + "\r\n";
  }
  Out(session, report);
  EndCommand(session);
}

}  // namespace vmshost
