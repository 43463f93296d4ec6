// TYPE file: the file's lines as they stand, sent as fast as the line takes them, so
// that CTRL-Y stops a long file at once.
#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "commands.h"
#include "messages.h"

namespace vmshost {

namespace {

const std::vector<QualifierDef> kQualifiers = {{"PAGE", 3}, {"OUTPUT", 3}, {"CONFIRM", 4}};
constexpr size_t kChunk = 4096;
constexpr size_t kQueueLow = 8192;  // refill below this much waiting output

struct FileTyping : RunningCommand {
  std::vector<HostFile> files;
  DirPath dir;
  size_t next = 0;
  int fd = -1;
  bool pendingCr = false;  // a CR that may be the first half of CR LF
  bool lineOpen = false;   // bytes sent since the last line end

  ~FileTyping() override {
    if (fd >= 0) close(fd);
  }

  bool OpenNext(Session& session) {
    while (next < files.size()) {
      const HostFile& file = files[next++];
      if (files.size() > 1) {
        OutLine(session, "");
        OutLine(session, FullName(dir, file.name, file.type, file.version));
        OutLine(session, "");
      }
      fd = open(file.diskPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) return true;
      OutLine(session, "%TYPE-W-OPENIN, error opening " +
                           FullName(dir, file.name, file.type, file.version) + " as input");
      OutLine(session, kNoPriv);
    }
    return false;
  }

  // Line ends become CR LF whatever the file uses; NUL is left out, as a terminal ignores
  // it anyway and it marks the end of the command's output on this line.
  void Convert(Session& session, const char* data, size_t size) {
    std::string out;
    out.reserve(size + size / 16);
    for (size_t i = 0; i < size; ++i) {
      char c = data[i];
      if (pendingCr) {
        pendingCr = false;
        if (c == '\n') {
          out += "\r\n";
          lineOpen = false;
          continue;
        }
        out += '\r';
      }
      if (c == '\r') {
        pendingCr = true;
      } else if (c == '\n') {
        out += "\r\n";
        lineOpen = false;
      } else if (c != '\0') {
        out += c;
        lineOpen = true;
      }
    }
    Out(session, out);
  }

  bool WantsRoom() const override { return true; }

  bool Step(Session& session, const std::vector<pollfd>&) override {
    while (Queued(*session.line) < kQueueLow) {
      if (fd < 0 && !OpenNext(session)) {
        EndCommand(session);
        return false;
      }
      char buffer[kChunk];
      ssize_t got = read(fd, buffer, sizeof buffer);
      if (got > 0) {
        Convert(session, buffer, static_cast<size_t>(got));
        continue;
      }
      close(fd);
      fd = -1;
      if (pendingCr) Out(session, "\r");
      pendingCr = false;
      if (lineOpen) Out(session, "\r\n");  // the last line has its line end too
      lineOpen = false;
    }
    return true;
  }
};

}  // namespace

void TypeCommand(Session& session, const CommandLine& command) {
  if (!CheckCommand(session, command, kQualifiers, 1, 1)) return;
  Located where;
  if (!LocateSpec(session, command.params[0], true, where)) return;
  if (!where.spec.hasName) return Fail(session, kSyntax);
  FillDefaults(where.spec, "", "");
  auto typing = std::make_unique<FileTyping>();
  for (const HostFile& file :
       SelectFiles(ListDirectory(where.diskDir), where.spec, VersionDefault::Newest))
    if (!file.isDirectory) typing->files.push_back(file);
  if (typing->files.empty()) return Fail(session, SearchFail("TYPE", where.spec, kFileNotFound));
  typing->dir = where.spec.directory;
  session.running = std::move(typing);
}

}  // namespace vmshost
