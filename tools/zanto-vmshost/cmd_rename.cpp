// RENAME SRC DEST, of a file (the newest version unless one is named) or of NAME.DIR.
#include <unistd.h>

#include <algorithm>

#include "commands.h"
#include "messages.h"

namespace vmshost {

namespace {

const std::vector<QualifierDef> kQualifiers = {{"CONFIRM", 4}, {"LOG", 3}};

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string NotRenamed(const HostFile& file, const DirPath& dir, std::string_view reason) {
  return "%RENAME-E-NOTRENAMED, " + FullName(dir, file.name, file.type, file.version) + " not renamed\r\n" +
         std::string(reason);
}

}  // namespace

void RenameCommand(Session& session, const CommandLine& command) {
  if (!CheckCommand(session, command, kQualifiers, 2, 2)) return;
  Located from, to;
  if (!LocateSpec(session, command.params[0], false, from)) return;
  if (!LocateSpec(session, command.params[1], false, to)) return;
  if (!from.spec.hasName) return Fail(session, kSyntax);
  FillDefaults(from.spec, "", "");
  std::vector<HostFile> found = SelectFiles(ListDirectory(from.diskDir), from.spec, VersionDefault::Newest);
  if (found.empty()) return Fail(session, SearchFail("RENAME", from.spec, kFileNotFound));
  const HostFile& file = found.front();
  // What the new name leaves out comes from the old one, its directory included.
  FillDefaults(to.spec, file.name, file.type);
  if (!to.spec.hasDirectory) {
    to.spec.directory = from.spec.directory;
    to.diskDir = from.diskDir;
  }

  if (file.isDirectory) {
    if (to.spec.type != "DIR" || (to.spec.versionKind == VersionKind::Exact && to.spec.version != 1))
      return Fail(session, NotRenamed(file, from.spec.directory, kSyntax));
    // A directory cannot go below itself.
    DirPath self = from.spec.directory;
    self.push_back(file.name);
    if (to.spec.directory.size() >= self.size() &&
        std::equal(self.begin(), self.end(), to.spec.directory.begin()))
      return Fail(session, NotRenamed(file, from.spec.directory, kNoPriv));
    std::string target = to.diskDir + "/" + to.spec.name;
    for (const HostFile& other : ListDirectory(to.diskDir))
      if (other.isDirectory && other.name == to.spec.name && other.diskPath != file.diskPath)
        return Fail(session, NotRenamed(file, from.spec.directory, kFileExists));
    if (rename(file.diskPath.c_str(), target.c_str()) != 0)
      return Fail(session, NotRenamed(file, from.spec.directory, kNoPriv));
    return EndCommand(session);
  }

  if (to.spec.type == "DIR") return Fail(session, NotRenamed(file, from.spec.directory, kSyntax));
  int version = file.version;
  std::vector<HostFile> existing = ListDirectory(to.diskDir);
  auto taken = [&](int v) {
    for (const HostFile& other : existing)
      if (!other.isDirectory && other.name == to.spec.name && other.type == to.spec.type && other.version == v &&
          other.diskPath != file.diskPath)
        return true;
    return false;
  };
  std::string target;
  if (to.spec.versionKind == VersionKind::Exact) {
    version = to.spec.version;
    if (taken(version)) return Fail(session, NotRenamed(file, from.spec.directory, kFileExists));
    target = to.diskDir + "/" + to.spec.name + "." + to.spec.type + ";" + std::to_string(version);
  } else if (!taken(version) && to.spec.versionKind == VersionKind::Unspecified) {
    target = to.diskDir + "/" + to.spec.name + "." + to.spec.type + ";" + std::to_string(version);
  } else {
    target = NewVersionPath(to.diskDir, to.spec.name, to.spec.type, version);
  }
  if (Exists(target) && target != file.diskPath)
    return Fail(session, NotRenamed(file, from.spec.directory, kFileExists));
  if (rename(file.diskPath.c_str(), target.c_str()) != 0)
    return Fail(session, NotRenamed(file, from.spec.directory, kNoPriv));
  EndCommand(session);
}

}  // namespace vmshost
