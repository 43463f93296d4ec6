// Device lines on pty pairs made by socat: locks held by others, a device that goes away
// and comes back.
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "pty_host.h"

// Puts the serial driver on one end of a linked pty pair that socat keeps alive, while the test
// plays the host on the other end. SocatPair starts socat and opens B; a test then calls InstallOn
// with A and provokes a lock conflict, a lost device or a refusal. The outcome is read from the
// notices, through NewsWith, and from SerialLineUp. The line belongs to the whole process, so each
// test ends with SerialUninstall, before the pair is taken down.
extern char** environ;

namespace {

// The pointers in argv point into args, which is taken by value and so lives until the spawn
// returns. The result is -1 on failure, a value that Stop ignores.
pid_t Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// Waiting for the child means that its descriptors, and any flock on them, are gone on return. The
// guard matters: kill with -1 would signal every process it may reach, and with 0 the test's own
// group.
void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// stat follows links, so a link whose target has gone counts as missing.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Two linked ptys, A for the program and B for the host's end.
struct SocatPair {
  std::string dir, a, b;
  pid_t pid = -1;
  int hostFd = -1;

  SocatPair() {
    char tmpl[] = "/tmp/zanto-socat-XXXXXX";
    dir = mkdtemp(tmpl);
    a = dir + "/ttyA";
    b = dir + "/ttyB";
    Start();
  }
  ~SocatPair() {
    CloseHost();
    Stop(pid);
    std::string rm = "rm -rf " + dir;
    (void)system(rm.c_str());
  }
  void Start() {
    pid = Spawn({"socat", "pty,link=" + a + ",raw,echo=0", "pty,link=" + b + ",raw,echo=0"});
    ASSERT_GT(pid, 0);
    // socat makes the links some time after the spawn, so B can't be opened at once.
    ASSERT_TRUE(WaitUntil([&] { return Exists(a) && Exists(b); }));
    hostFd = open(b.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(hostFd, 0);
  }
  void CloseHost() {
    if (hostFd >= 0) close(hostFd);
    hostFd = -1;
  }
  void Kill() {
    CloseHost();
    Stop(pid);
  }
  void HostWrite(const std::string& s) {
    ASSERT_EQ(write(hostFd, s.data(), s.size()), ssize_t(s.size()));
  }
  // Returns at least count bytes, or fewer if the wait runs out. hostFd is non-blocking, so a read
  // with nothing there gives -1 and the poll goes on.
  std::string HostRead(size_t count) {
    std::string got;
    WaitUntil([&] {
      char buf[256];
      ssize_t n = read(hostFd, buf, sizeof buf);
      if (n > 0) got.append(buf, size_t(n));
      return got.size() >= count;
    });
    return got;
  }
  std::string LockFile() const {
    char real[PATH_MAX];
    // The lock is named after the real device, not the link: /dev/pts/7 becomes pts/7, then pts_7,
    // and the file is /run/lock/LCK..pts_7.
    std::string dev = realpath(a.c_str(), real) ? real : a;
    std::string name = dev.substr(5);  // after /dev/
    for (char& c : name)
      if (c == '/') c = '_';
    return "/run/lock/LCK.." + name;
  }
};

// The line carries bytes both ways: from the host to the ring, and one sent to the host.
void ExpectBothWays(SocatPair& pair, const std::string& fromHost, char toHost) {
  pair.HostWrite(fromHost);
  EXPECT_EQ(TakeAll(fromHost.size()), fromHost);
  SerialSendByte(uint8_t(toHost));
  EXPECT_EQ(pair.HostRead(1), std::string(1, toHost));
}

// The next notice that contains what, skipping others.
bool NewsWith(const std::string& what, int ms = 5000) {
  ShortStr news;
  std::string seen;
  bool found = WaitUntil(
      [&] {
        if (!SerialLineNews(news)) return false;
        seen += news.str() + "|";
        return news.str().find(what) != std::string::npos;
      },
      ms);
  if (!found) ADD_FAILURE() << "notices seen: " << seen;
  return found;
}

TEST(DeviceLine, AnotherProcessesFlockKeepsItDownUntilReleased) {
  SocatPair pair;
  // One process that holds the lock itself, so that ending it releases the lock.
  pid_t holder = Spawn({"sh", "-c", "exec 9<\"$0\"; flock 9; exec sleep 30", pair.a});
  ASSERT_GT(holder, 0);
  // The shell may not have reached flock yet, so this tries for the lock until it is refused. A
  // try that gets it gives it back by closing fd.
  ASSERT_TRUE(WaitUntil([&] {
    int fd = open(pair.a.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
  }));
  SerialSetLine(9600, 8, 1, 'N');
  InstallOn(pair.a);
  EXPECT_TRUE(NewsWith("varattu"));
  EXPECT_FALSE(SerialLineUp());
  // Were this byte queued, the host would read it ahead of the 'k' below.
  SerialSendByte('x');  // dropped

  Stop(holder);
  EXPECT_TRUE(NewsWith("taas auki"));
  ASSERT_TRUE(SerialLineUp());
  ExpectBothWays(pair, "hello", 'k');
  SerialUninstall();
}

TEST(DeviceLine, UucpLockFilesOfLiveAndDeadProcesses) {
  if (access("/run/lock", W_OK) != 0) GTEST_SKIP() << "no writable lock directory";
  SocatPair pair;
  std::string lockFile = pair.LockFile();
  pid_t holder = Spawn({"sleep", "30"});
  {
    // The inner block closes the stream, so the pid is in the file before the driver looks.
    std::ofstream f(lockFile);
    f << "      " << holder << "\n";
  }
  SerialSetLine(9600, 8, 1, 'N');
  InstallOn(pair.a);
  // The holder and the lock file that says so.
  const std::string lockName = lockFile.substr(lockFile.rfind('/'));
  EXPECT_TRUE(NewsWith("varattu (prosessi " + std::to_string(holder) + ", /"));
  std::string reason;
  SerialLineDownNotice(&reason);
  EXPECT_NE(reason.find(lockName + ")"), std::string::npos) << reason;
  EXPECT_FALSE(SerialLineUp());
  SerialUninstall();
  EXPECT_TRUE(Exists(lockFile));  // not ours to remove

  // Stop also reaps the process; as a zombie its pid would still exist.
  Stop(holder);  // now the lock is stale
  InstallOn(pair.a);
  ASSERT_TRUE(SerialLineUp());
  std::ifstream f(lockFile);
  long pid = 0;
  f >> pid;
  EXPECT_EQ(pid, long(getpid()));
  SerialUninstall();
  EXPECT_FALSE(Exists(lockFile));
}

TEST(DeviceLine, DroppedAndBackWithItsSettings) {
  SocatPair pair;
  InstallOn(pair.a);
  ASSERT_TRUE(SerialLineUp());
  SerialSetLine(2400, 8, 2, 'N');
  pair.HostWrite("one");
  EXPECT_EQ(TakeAll(3), "one");

  pair.Kill();
  // The loss must be noticed before Start brings the same paths back.
  EXPECT_TRUE(NewsWith("poikki"));
  EXPECT_FALSE(SerialLineUp());
  pair.Start();
  EXPECT_TRUE(NewsWith("taas auki"));
  ASSERT_TRUE(SerialLineUp());
  uint32_t speed;
  uint16_t data, stop;
  char parity;
  SerialGetLine(speed, data, stop, parity);
  EXPECT_EQ(speed, 2400);
  EXPECT_EQ(stop, 2);
  ExpectBothWays(pair, "two", '!');
  SerialUninstall();
}

TEST(DeviceLine, NotATerminalIsRefused) {
  SerialSetLine(9600, 8, 1, 'N');
  // This opens without trouble but is no terminal, so the refusal can't come from a failed open.
  InstallOn("/dev/null");
  EXPECT_TRUE(NewsWith("ei ole sarjalinja"));
  EXPECT_FALSE(SerialLineUp());
  SerialUninstall();
}

}  // namespace
