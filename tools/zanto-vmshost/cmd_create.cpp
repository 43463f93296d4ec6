// CREATE/DIRECTORY [.NAME] (with every missing level), and CREATE file from the lines
// typed up to CTRL-Z.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "commands.h"
#include "messages.h"

namespace vmshost {

namespace {

const QualifierDef kDirectory{"DIRECTORY", 3};
const std::vector<QualifierDef> kQualifiers = {kDirectory, {"CONFIRM", 4}, {"LOG", 3}};

void CreateDirectory(Session& session, const std::string& param) {
  DirPath dir;
  std::string error;
  if (!ParseDirectorySpec(param, session.current, dir, error)) return Fail(session, error);
  std::string path = session.volume.root;
  bool made = false;
  DirPath reached;
  for (const std::string& part : dir) {
    reached.push_back(part);
    std::string existing;
    if (FindDirectory(session.volume, reached, existing)) {
      path = existing;
      continue;
    }
    path += "/" + part;
    if (!FitsQuota(session, 1))  // a directory file takes a block
      return Fail(session, "%CREATE-E-DIRNOTCRE, " + DirectoryText(reached) +
                               " directory file not created\r\n" + kExDiskQuota);
    if (mkdir(path.c_str(), 0755) != 0)
      return Fail(session, "%CREATE-E-DIRNOTCRE, " + DirectoryText(reached) +
                               " directory file not created\r\n" + kNoPriv);
    made = true;
  }
  if (!made) OutLine(session, "%CREATE-I-EXISTS, " + DirectoryText(dir) + " already exists");
  EndCommand(session);
}

// The typed lines go into the new version as they come; CTRL-Y keeps what came. A line
// that the disk quota has no room for ends the file with what fitted before it.
struct FileCreating : RunningCommand {
  int fd = -1;
  std::string typed;
  std::string fullName;  // DUA0:[USER]NAME.TYPE;N
  uint64_t written = 0;

  ~FileCreating() override {
    if (fd >= 0) close(fd);
  }
  bool TakesInput() const override { return true; }
  void Input(Session& session, uint8_t byte) override {
    if (fd < 0) return;
    if (byte == 0x1A) {  // CTRL-Z ends the file
      if (!typed.empty() && !WriteLine(session)) return;
      close(fd);
      fd = -1;
      OutLine(session, "*EXIT*");
      EndCommand(session);
      return;
    }
    if (byte == '\r') {
      Out(session, "\r\n");
      WriteLine(session);
      return;
    }
    if (byte == 0x7F || byte == 0x08) {
      if (!typed.empty()) {
        typed.pop_back();
        Out(session, "\b \b");
      }
      return;
    }
    if (byte < 0x20 && byte != '\t') return;
    typed.push_back(static_cast<char>(byte));
    Out(session, std::string_view(reinterpret_cast<const char*>(&byte), 1));
  }
  // Room in the quota for the typed line with its end.
  bool LineFits(const Session& session) const {
    uint64_t size = written + typed.size() + 1;
    return FitsQuota(session, (size + 511) / 512 - (written + 511) / 512);
  }
  void Put() {
    typed += '\n';
    if (write(fd, typed.data(), typed.size()) > 0) written += typed.size();
    typed.clear();
  }
  // false: the quota ended the file, and the command with it.
  bool WriteLine(Session& session) {
    if (!LineFits(session)) {
      close(fd);
      fd = -1;
      Fail(session, "%CREATE-E-WRITEERR, error writing " + fullName + "\r\n" + kExtendFailed +
                        "\r\n" + kExDiskQuota);
      return false;
    }
    Put();
    return true;
  }
  bool Step(Session&, const std::vector<pollfd>&) override { return fd >= 0; }
  void Stop(Session& session) override {
    if (fd >= 0 && !typed.empty() && LineFits(session)) Put();
  }
};

void CreateFile(Session& session, const std::string& param) {
  Located where;
  if (!LocateSpec(session, param, false, where)) return;
  if (!where.spec.hasName || where.spec.type == "DIR") return Fail(session, kSyntax);
  FillDefaults(where.spec, "", "");
  int version = 0;
  std::string target = NewVersionPath(where.diskDir, where.spec.name, where.spec.type, version);
  auto creating = std::make_unique<FileCreating>();
  creating->fullName = FullName(where.spec.directory, where.spec.name, where.spec.type, version);
  creating->fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (creating->fd < 0)
    return Fail(session, "%CREATE-E-OPENOUT, error opening " + creating->fullName +
                             " as output\r\n" + kNoPriv);
  session.running = std::move(creating);
}

}  // namespace

void CreateCommand(Session& session, const CommandLine& command) {
  if (!CheckCommand(session, command, kQualifiers, 1, 1)) return;
  const Qualifier* directory = FindQualifier(command, kDirectory);
  if (directory && !directory->negated) return CreateDirectory(session, command.params[0]);
  CreateFile(session, command.params[0]);
}

}  // namespace vmshost
