// PURGE [mask]: deletes all but the newest versions (/KEEP=n of them, one by default).
#include <unistd.h>

#include "commands.h"
#include "messages.h"

namespace vmshost {

namespace {

// Named apart from the list so that CheckCommand and FindQualifier work from the same definition
// of KEEP.
const QualifierDef kKeep{"KEEP", 2};
const std::vector<QualifierDef> kQualifiers = {{"CONFIRM", 4}, {"LOG", 3}, kKeep};

}  // namespace

void PurgeCommand(Session& session, const CommandLine& command) {
  if (!CheckCommand(session, command, kQualifiers, 0, 64)) return;
  int keep = 1;
  if (const Qualifier* q = FindQualifier(command, kKeep)) {
    if (!q->hasValue) return Fail(session, kValReq);
    // The limit of five digits comes before std::stoi, so the number is at most 99999 and cannot
    // overflow an int. Signs fail the digit test, and 0 is refused because at least one version
    // must stay.
    if (q->value.empty() || q->value.size() > 5 ||
        q->value.find_first_not_of("0123456789") != std::string::npos || std::stoi(q->value) < 1)
      return Fail(session, WithWord(kIvValue, q->value));
    keep = std::stoi(q->value);
  }
  std::vector<std::string> params = command.params;
  if (params.empty()) params.push_back("*.*");
  std::string report;
  for (const std::string& param : params) {
    Located where;
    if (!LocateSpec(session, param, true, where)) return;
    // A mask may not name versions, since the count in keep decides which ones go.
    if (where.spec.versionKind != VersionKind::Unspecified) return Fail(session, kSyntax);
    FillDefaults(where.spec, "*", "*");
    // Every version has to be in the list here; with only the newest of each file there would be
    // nothing to delete.
    std::vector<HostFile> found =
        SelectFiles(ListDirectory(where.diskDir), where.spec, VersionDefault::All);
    if (found.empty()) {
      report += SearchFail("PURGE", where.spec, kFileNotFound) + "\r\n";
      continue;
    }
    // Newest first within each name: everything after the first `keep` of a name goes.
    int seen = 0;
    for (size_t i = 0; i < found.size(); ++i) {
      const HostFile& file = found[i];
      bool sameAsPrevious =
          i > 0 && found[i - 1].name == file.name && found[i - 1].type == file.type;
      // With keep at 2 and versions 5, 4, 3 and 2 of one file, seen runs from 1 to 4 and versions
      // 3 and 2 are deleted. This relies on versions of one file standing next to each other in
      // the list.
      seen = sameAsPrevious ? seen + 1 : 1;
      if (file.isDirectory || seen <= keep) continue;
      // A failed deletion adds its message to the report and the loop goes on with the next file.
      if (unlink(file.diskPath.c_str()) != 0)
        report += "%PURGE-W-FILNOTDEL, error deleting " +
                  FullName(where.spec.directory, file.name, file.type, file.version) + "\r\n" +
                  kNoPriv + "\r\n";
    }
  }
  Out(session, report);
  EndCommand(session);
}

}  // namespace vmshost
