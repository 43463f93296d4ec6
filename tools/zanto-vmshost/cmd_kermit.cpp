// KERMIT: Debian's C-Kermit on a pty of its own in the current directory, with the bytes
// relayed both ways until it exits or CTRL-Y ends it.
//
// What the relay changes against C-Kermit as it comes:
// - it starts with -Y (no init file), --nopush (no shell escapes), SET ROOT at the top of
//   the volume (no file outside it), SET TRANSFER MODE MANUAL (SET FILE TYPE alone then
//   decides text or binary, both ways) and SET FILE COLLISION BACKUP (a second file of one
//   name keeps the first as NAME.~1~, which the volume counts as the older version);
// - SET FILE NAMING UNTRANSLATED becomes SET FILE NAMES LITERAL, and the program typing
//   it gets only a new prompt back; SERVER's answer ends with its line that ends in a
//   period (kermit_relay_edits.h);
// - a request for a file by its VMS name goes on as the path of the file it means;
// - it does not start while the volume holds a symbolic link (see LinkInVolume);
// - C-Kermit takes no notice of CTRL-Y or SIGTERM: CTRL-Y here closes its pty (a hang-up)
//   and kills it if that is not enough.
// XON/XOFF and CTRL-Y from the line stay the host's, as on VMS; all other bytes pass.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "commands.h"
#include "kermit_relay_edits.h"
#include "messages.h"

namespace vmshost {

namespace {

constexpr size_t kQueueHigh = 16384;  // stop reading from C-Kermit above this much waiting output
constexpr int kHangupGraceMs = 500;
constexpr const char* kActImage = "%DCL-W-ACTIMAGE, error activating image KERMIT\r\n";
constexpr const char* kNoPrivilege =
    "-SYSTEM-F-NOPRIV, insufficient privilege or object protection violation";
constexpr const char* kSymlinkInVolume = "-VMSHOST-E-SYMLINK, symbolic link in the volume: ";

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    size_t colon = dirs.find(':', start);
    std::string dir =
        dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + program;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (colon == std::string::npos) return "";
    start = colon + 1;
  }
}

// C-Kermit's -C list separates its commands by commas; braces keep a path together.
bool Braceable(const std::string& path) { return path.find_first_of("{}") == std::string::npos; }

std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > start) parts.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// The files with names VMS has not that a wildcard request reaches, as C-Kermit's own
// matching did: not for a version, and none whose name would mean more in C-Kermit's list
// or in a packet than the name.
std::vector<std::string> OtherMatches(const FileSpec& spec, const std::string& diskDir) {
  bool wild =
      HasWildcards(spec.name) || HasWildcards(spec.type) || spec.versionKind == VersionKind::All;
  if (!wild ||
      (spec.versionKind != VersionKind::Unspecified && spec.versionKind != VersionKind::All))
    return {};
  std::vector<std::string> found;
  for (const std::string& other : OtherFiles(diskDir)) {
    std::string upper = UpperCase(other);
    size_t dot = upper.find('.');
    bool listable =
        other.find_first_of("/,{}*?[]\\~&") == std::string::npos &&
        std::all_of(other.begin(), other.end(), [](char c) { return c > 0x20 && c < 0x7F; });
    if (listable && WildMatch(spec.name, upper.substr(0, dot)) &&
        WildMatch(spec.type, dot == std::string::npos ? "" : upper.substr(dot + 1)))
      found.push_back(other);
  }
  return found;
}

// The path of the files `vmsName` means, from C-Kermit's directory: one file's path, or
// for a wildcard the files it matches (the newest version of each name unless versions are
// named) as C-Kermit's list DIR/{NAME1,NAME2}, so that C-Kermit sends just those. Relative,
// so that nothing of where the volume stands on the disk has to pass C-Kermit's name
// matching; the file specification cannot name a place above [USER], and the volume lists
// no links. VMS names hold none of the characters C-Kermit's patterns give a meaning.
bool RequestedPath(const Volume& volume, const DirPath& kermitDir, const std::string& kermitDisk,
                   std::string_view vmsName, std::string& path) {
  FileSpec spec;
  std::string error, diskDir;
  if (!ParseFileSpec(vmsName, kermitDir, true, spec, error) || !spec.hasName) return false;
  if (!FindDirectory(volume, spec.directory, diskDir)) return false;
  std::vector<std::string> names;
  for (const HostFile& file : SelectFiles(ListDirectory(diskDir), spec, VersionDefault::Newest))
    if (!file.isDirectory) names.push_back(file.diskPath.substr(file.diskPath.rfind('/') + 1));
  for (const std::string& other : OtherMatches(spec, diskDir)) names.push_back(other);
  if (names.empty()) return false;
  if (kermitDisk.compare(0, volume.root.size(), volume.root) != 0 ||
      diskDir.compare(0, volume.root.size(), volume.root) != 0)
    return false;
  std::vector<std::string> from =
      Components(std::string_view(kermitDisk).substr(volume.root.size()));
  std::vector<std::string> to = Components(std::string_view(diskDir).substr(volume.root.size()));
  size_t common = 0;
  while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
  path.clear();
  for (size_t i = common; i < from.size(); ++i) path += "../";
  for (size_t i = common; i < to.size(); ++i) path += to[i] + "/";
  if (names.size() == 1) {
    path += names[0];
    return true;
  }
  // C-Kermit takes braces around a whole name for its own quotes: the list needs a path.
  if (path.empty()) path = "./";
  path += "{";
  for (size_t i = 0; i < names.size(); ++i) path += (i ? "," : "") + names[i];
  path += "}";
  return true;
}

// C-Kermit writes what it receives into the volume itself: the disk quota holds for it as
// the largest file it may write, what the quota has left when the file begins. A write
// beyond it fails (EFBIG, SIGXFSZ being ignored) and C-Kermit ends the transfer with an
// error packet; the part it wrote is then removed, so no cut file stands under the name.
// Returns the limit in bytes.
uint64_t LimitFileSize(pid_t pid, const Session& session) {
  long used = static_cast<long>(BlocksUsed(session.volume.root));
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max =
      static_cast<rlim_t>(std::max(0L, session.quotaBlocks - used)) * 512;
  prlimit(pid, RLIMIT_FSIZE, &limit, nullptr);
  return limit.rlim_cur;
}

// The first symbolic link anywhere in the volume, as a path below its top; "" when none.
// C-Kermit's SET ROOT keeps the names it is given inside the volume, but not what it
// writes through a link that stands there (a directory link, a dangling link, COPY onto
// one), so it never runs while the volume holds one.
std::string LinkInVolume(const std::string& root) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (fs::recursive_directory_iterator
           it(root, fs::directory_options::skip_permission_denied, error),
       end;
       !error && it != end; it.increment(error)) {
    if (it->is_symlink(error)) return it->path().lexically_relative(root).string();
  }
  return "";
}

// A plain file name, as C-Kermit writes it in its directory (literal names).
bool PlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

struct KermitRelay : RunningCommand {
  pid_t pid = -1;
  int master = -1;
  int pidFd = -1;
  std::string toKermit;
  KermitRequestFilter requestFilter;
  KermitErrorEdit errorEdit;
  std::string kermitDisk;  // C-Kermit's directory
  std::string incoming;    // the file being received, "" when none is known
  uint64_t incomingLimit = 0;
  KermitCommandFilter typedFilter;
  KermitAnswerFilter answerFilter;
  char lastOut = '\n';

  ~KermitRelay() override { End(); }

  const Line* line = nullptr;
  bool readMore = true;  // the line's queue has room for more of C-Kermit's output

  void AddFds(std::vector<pollfd>& fds, int64_t&) override {
    if (master < 0) return;
    // Asked again here: the line may have taken the whole queue since the last step, and
    // a relay that waited on the line alone then would hold C-Kermit's output until the
    // terminal sent something.
    readMore = Queued(*line) < kQueueHigh;
    short events = (readMore ? POLLIN : 0) | (toKermit.empty() ? 0 : POLLOUT);
    fds.push_back({master, events, 0});
    if (pidFd >= 0) fds.push_back({pidFd, POLLIN, 0});
  }

  // C-Kermit gave up a transfer: a file it was writing that reached the quota's limit is
  // only the part of one. true when that was the reason.
  bool DropCutFile() {
    if (incoming.empty()) return false;
    std::string path = kermitDisk + "/" + incoming;
    incoming.clear();
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) < incomingLimit)
      return false;
    unlink(path.c_str());
    return true;
  }

  void Show(Session& session, const std::string& bytes) {
    Out(session, bytes);
    if (!bytes.empty()) lastOut = bytes.back();
  }

  bool ChildGone() const {
    if (pidFd < 0) return false;
    pollfd probe{pidFd, POLLIN, 0};
    return poll(&probe, 1, 0) > 0;
  }

  void Finish(Session& session) {
    Show(session, answerFilter.Pass(errorEdit.Release()));
    Show(session, answerFilter.Release());
    End();
    if (lastOut != '\n') Out(session, "\r\n");
    EndCommand(session);
  }

  // The descriptors are non-blocking: trying them is simpler than finding their poll entries.
  bool Step(Session& session, const std::vector<pollfd>&) override {
    if (master < 0) return false;
    bool gone = ChildGone();
    readMore = Queued(*session.line) < kQueueHigh;
    while (readMore || gone) {
      char buffer[4096];
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) {
        // On a 7-bit line C-Kermit makes its parity itself once told SET PARITY; the line
        // makes it again, and the answers are read here as the seven bits they are.
        if (session.line->parity != 'N')
          for (ssize_t i = 0; i < got; ++i) buffer[i] &= 0x7F;
        Show(session,
             answerFilter.Pass(errorEdit.Pass(std::string_view(buffer, static_cast<size_t>(got)))));
        readMore = Queued(*session.line) < kQueueHigh;
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno == EAGAIN && !gone) break;
      // EIO, end of file, or nothing more from a C-Kermit that has exited.
      Finish(session);
      return false;
    }
    while (!toKermit.empty()) {
      ssize_t put = write(master, toKermit.data(), toKermit.size());
      if (put <= 0) break;
      toKermit.erase(0, static_cast<size_t>(put));
    }
    return true;
  }

  bool TakesInput() const override { return true; }
  size_t PendingInput() const override {
    return toKermit.size() + requestFilter.gather.packet.size();
  }

  void Input(Session& session, uint8_t byte) override {
    std::string passed, echo;
    requestFilter.Typed(byte, passed);
    for (char c : passed) {
      switch (typedFilter.Typed(static_cast<uint8_t>(c), toKermit, echo)) {
        case TypedLine::NamingReplaced: answerFilter.Await(AwaitedAnswer::NewPrompt); break;
        case TypedLine::ServerStarted: answerFilter.Await(AwaitedAnswer::ServerReady); break;
        case TypedLine::Passed: break;
      }
    }
    Show(session, echo);
  }

  void Stop(Session&) override { End(); }

  // Hang-up first; C-Kermit ends on it. SIGKILL if it does not within the grace time.
  void End() {
    if (master >= 0) close(master);
    master = -1;
    if (pid <= 0) return;
    bool gone = false;
    if (pidFd >= 0) {
      pollfd wait{pidFd, POLLIN, 0};
      gone = poll(&wait, 1, kHangupGraceMs) > 0;
    }
    if (!gone) kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
    if (pidFd >= 0) close(pidFd);
    pidFd = -1;
  }
};

}  // namespace

void KermitCommand(Session& session, const CommandLine& command) {
  if (!CheckCommand(session, command, {}, 0, 0)) return;
  std::string program = FindOnPath("kermit");
  std::string diskDir;
  if (program.empty() || !FindDirectory(session.volume, session.current, diskDir))
    return Fail(session, kActImage + std::string("-CLI-E-IMGNAME, image file KERMIT.EXE\r\n") +
                             kFileNotFound);
  if (!Braceable(session.volume.root) || !Braceable(diskDir))
    return Fail(session, std::string(kDirSyntax));
  if (std::string link = LinkInVolume(session.volume.root); !link.empty())
    return Fail(session, kActImage + std::string(kNoPrivilege) + "\r\n" + kSymlinkInVolume + link);

  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char slaveName[128];
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
      ptsname_r(master, slaveName, sizeof slaveName) != 0) {
    if (master >= 0) close(master);
    return Fail(session, kActImage + std::string("-SYSTEM-F-NOIOCHAN, no I/O channel available"));
  }
  std::string setup =
      "set root {" + session.volume.root + "}, cd {" + diskDir +
      "}, set transfer mode manual, set file collision backup, set file incomplete discard";
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int slave = open(slaveName, O_RDWR);
    if (slave < 0) _exit(127);
    ioctl(slave, TIOCSCTTY, 0);
    winsize size{24, 80, 0, 0};
    ioctl(slave, TIOCSWINSZ, &size);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    if (chdir(diskDir.c_str()) != 0) _exit(127);
    setenv("TERM", "vt100", 1);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_IGN);
    execl(program.c_str(), "kermit", "-Y", "--nopush", "-C", setup.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid > 0) LimitFileSize(pid, session);
  if (pid < 0) {
    close(master);
    return Fail(session, kActImage + std::string("-SYSTEM-F-EXQUOTA, process quota exceeded"));
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  auto relay = std::make_unique<KermitRelay>();
  relay->pid = pid;
  relay->master = master;
  relay->line = session.line;
  relay->pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  relay->kermitDisk = diskDir;
  // C-Kermit says it could not close the file; VMS says why.
  relay->errorEdit.reason = [relay = relay.get()] {
    return relay->DropCutFile() ? "%" + std::string(kExDiskQuota + 1) : std::string();
  };
  relay->requestFilter.fileComing = [relay = relay.get(), &session](const std::string& name) {
    relay->incomingLimit = LimitFileSize(relay->pid, session);
    relay->incoming = PlainFileName(name) ? name : "";
  };
  relay->requestFilter.translate = [volume = session.volume, dir = session.current, diskDir](
                                       std::string_view vmsName, std::string& path) {
    return RequestedPath(volume, dir, diskDir, vmsName, path);
  };
  session.running = std::move(relay);
}

}  // namespace vmshost
