// COPY SRC DEST: each source file becomes a new version of its name in the destination.
#include <fcntl.h>
#include <unistd.h>

#include "commands.h"
#include "messages.h"

namespace vmshost {

namespace {

const std::vector<QualifierDef> kQualifiers = {{"CONFIRM", 4}, {"LOG", 3}};

// Takes the source already open: making room for the new version may give an
// unversioned source its number in its name.
bool CopyBytes(int in, const std::string& to) {
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = true;
  char buffer[65536];
  for (;;) {
    ssize_t got = read(in, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      ok = false;
      break;
    }
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(out, buffer + done, static_cast<size_t>(got - done));
      if (put <= 0) {
        ok = false;
        break;
      }
      done += put;
    }
    if (!ok) break;
  }
  close(in);
  if (close(out) != 0) ok = false;
  if (!ok) unlink(to.c_str());  // no half copy is left behind as a new version
  return ok;
}

// "*" in the destination stands for the source's name or type.
std::string Substitute(const std::string& pattern, const std::string& source) {
  return pattern.empty() || pattern == "*" ? source : pattern;
}

}  // namespace

void CopyCommand(Session& session, const CommandLine& command) {
  if (!CheckCommand(session, command, kQualifiers, 2, 2)) return;
  Located from, to;
  if (!LocateSpec(session, command.params[0], true, from)) return;
  if (!LocateSpec(session, command.params[1], true, to)) return;
  if (!from.spec.hasName) return Fail(session, kSyntax);
  FillDefaults(from.spec, "", "");
  if ((HasWildcards(to.spec.name) && to.spec.name != "*") ||
      (HasWildcards(to.spec.type) && to.spec.type != "*"))
    return Fail(session, kWildNotAllowed);
  std::vector<HostFile> sources;
  for (const HostFile& file :
       SelectFiles(ListDirectory(from.diskDir), from.spec, VersionDefault::Newest))
    if (!file.isDirectory) sources.push_back(file);
  if (sources.empty()) return Fail(session, SearchFail("COPY", from.spec, kFileNotFound));
  std::string report;
  for (const HostFile& file : sources) {
    std::string name = Substitute(to.spec.hasName ? to.spec.name : "*", file.name);
    std::string type = Substitute(to.spec.hasType ? to.spec.type : "*", file.type);
    if (!FitsQuota(session, file.Blocks())) {
      // The copy takes the source's size at once, so it is refused before it is begun.
      int version = NextVersion(to.diskDir, name, type);
      report += "%COPY-E-OPENOUT, error opening " +
                FullName(to.spec.directory, name, type, version) + " as output\r\n" +
                kCreateFailed + "\r\n" + kExDiskQuota + "\r\n";
      continue;
    }
    int in = open(file.diskPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    int version = 0;
    std::string target = NewVersionPath(to.diskDir, name, type, version);
    if (in < 0 || !CopyBytes(in, target))
      report += "%COPY-E-OPENOUT, error opening " +
                FullName(to.spec.directory, name, type, version) + " as output\r\n" + kNoPriv +
                "\r\n";
  }
  Out(session, report);
  EndCommand(session);
}

}  // namespace vmshost
