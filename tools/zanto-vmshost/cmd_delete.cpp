// DELETE files by version, and empty directories as NAME.DIR;1.
#include <unistd.h>

#include "commands.h"
#include "messages.h"

namespace vmshost {

namespace {

const std::vector<QualifierDef> kQualifiers = {{"CONFIRM", 4}, {"LOG", 3}};

}  // namespace

// The parameters are taken in turn, each one's files deleted before the next is parsed. A file
// that cannot be deleted only adds its message to the report, and the rest still go.
void DeleteCommand(Session& session, const CommandLine& command) {
  if (!CheckCommand(session, command, kQualifiers, 1, 64)) return;
  std::string report;
  for (const std::string& param : command.params) {
    Located where;
    if (!LocateSpec(session, param, true, where)) return;
    // The version has to be typed: A.TXT;2 or A.TXT;* goes on, a bare A.TXT is refused before its
    // directory is even listed.
    if (where.spec.versionKind == VersionKind::Unspecified) return Fail(session, kDelVer);
    FillDefaults(where.spec, "", "");
    std::vector<HostFile> found =
        SelectFiles(ListDirectory(where.diskDir), where.spec, VersionDefault::All);
    if (found.empty()) {
      report += SearchFail("DELETE", where.spec, kFileNotFound) + "\r\n";
      continue;
    }
    for (const HostFile& file : found) {
      std::string full = FullName(where.spec.directory, file.name, file.type, file.version);
      if (file.isDirectory) {
        // rmdir takes only an empty directory, so files inside one are not lost with it.
        if (rmdir(file.diskPath.c_str()) != 0)
          report += "%DELETE-W-FILNOTDEL, error deleting " + full +
                    "\r\n-RMS-E-MKD, ACP could not mark file for deletion\r\n" + kDirNotEmpty +
                    "\r\n";
      } else if (unlink(file.diskPath.c_str()) != 0) {
        report += "%DELETE-W-FILNOTDEL, error deleting " + full + "\r\n" + kNoPriv + "\r\n";
      }
    }
  }
  Out(session, report);
  EndCommand(session);
}

}  // namespace vmshost
