// The keyboard poll of a loop that waits for the host (ReadBiosKey): an empty poll waits
// up to 1 ms for a key or a byte and never comes back at once for nothing, and polls made
// at any moment, between bytes too, lose and hold up none of the line's bytes. Whether the
// program reads the line itself (SerialListen) or the reader thread does.
//
// The faults these catch showed on a loaded machine, where the reader thread is stopped at
// any instruction for milliseconds. The tests make that load certain: the whole process
// on one CPU, and the reader thread of the lowest priority (SCHED_IDLE), so it runs only
// while the program waits, and any wait that comes back at once leaves it stopped where it
// was.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <string>

#include "engine/keyboard.h"
#include "platform/headless.h"
#include "pty_host.h"
#include "serial/driver.h"

namespace {

using Clock = std::chrono::steady_clock;

// A host that writes back every byte it is sent, unchanged.
constexpr const char* kMirror = "exec:stty raw -echo && echo READY && exec cat";

int MsSince(Clock::time_point t) {
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Counts the idle waits the key polls make.
struct CountingKeyboard : HeadlessFrontend {
  int waits = 0;
  void WaitForEvent(int ms) override {
    ++waits;
    HeadlessFrontend::WaitForEvent(ms);
  }
};

struct IdleWaitTest : ::testing::Test {
  CountingKeyboard keyboard;
  cpu_set_t cpusBefore{};

  // Installs COM1 on line with the reader thread held back as on a loaded machine.
  void StartOn(const std::string& line) {
    SerialSetLine(9600, 8, 1, 'N');
    InstallOn(line);
    sched_param lowest{};
    const pthread_t reader = serial_driver::driver.reader.native_handle();
    ASSERT_EQ(pthread_setschedparam(reader, SCHED_IDLE, &lowest), 0);
    ASSERT_TRUE(WaitUntil(SerialLineUp));
  }
  void SetUp() override {
    frontend = &keyboard;
    // The thread and the commands started on the line inherit the one CPU.
    ASSERT_EQ(sched_getaffinity(0, sizeof cpusBefore, &cpusBefore), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  }
  void TearDown() override {
    SerialUninstall();
    sched_setaffinity(0, sizeof cpusBefore, &cpusBefore);
    frontend = nullptr;
  }
};

void Send(const std::string& s) {
  SerialSendBytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// Takes count bytes as Kermit's receive does, the keyboard polled whenever the ring is
// empty and, with pollBetween, before every byte as well; what came within 10 s. Each
// time the ring was found empty counts in *empty.
std::string TakePolling(size_t count, bool pollBetween = false, int* empty = nullptr) {
  std::string got;
  const auto start = Clock::now();
  while (got.size() < count && MsSince(start) < 10000) {
    if (pollBetween) ReadBiosKey();
    uint8_t b;
    if (SerialTakeByte(b)) {
      got.push_back(char(b));
    } else {
      if (empty) ++*empty;
      ReadBiosKey();
    }
  }
  return got;
}

// How long polls empty polls take; a byte that comes meanwhile is a failure.
int MsForEmptyPolls(int polls) {
  const auto start = Clock::now();
  for (int i = 0; i < polls; ++i) {
    uint8_t b;
    EXPECT_FALSE(SerialTakeByte(b)) << "a byte after the flush, poll " << i;
    ReadBiosKey();
  }
  return MsSince(start);
}

constexpr int kPolls = 40;
// The first poll after news on the line does not wait: about one poll short of a ms each.
constexpr int kAtLeastMs = kPolls - 5;

TEST_F(IdleWaitTest, WhileTheProgramReadsTheLineAFlushLeavesEmptyPollsWaiting) {
  StartOn(kMirror);
  SerialListen(true);
  ASSERT_EQ(TakePolling(6), "READY\n");
  // Old input, back on the line and not yet read, when the flush comes: the program drops
  // it itself, without waiting for the thread.
  Send("old");
  pollfd p{WakeFd(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 10000), 1);
  SerialFlushInput();
  EXPECT_GE(MsForEmptyPolls(kPolls), kAtLeastMs);
  Send("new");
  EXPECT_EQ(TakePolling(3), "new");
  SerialListen(false);
}

TEST_F(IdleWaitTest, WhileTheThreadReadsTheLineEmptyPollsAfterItsBytesWait) {
  PtyHost host;
  StartOn(host.slavePath);
  // Each burst goes into an empty ring, so the thread wakes the waiting program each time.
  for (int burst = 0; burst < 5; ++burst) {
    SCOPED_TRACE(burst);
    const std::string bytes(500 + 100 * burst, char('a' + burst));
    host.Write(bytes);
    EXPECT_EQ(TakePolling(bytes.size()), bytes);
    EXPECT_GE(MsForEmptyPolls(kPolls), kAtLeastMs);
  }
}

TEST_F(IdleWaitTest, PollsBetweenTheBytesOfAnswersLoseAndHoldUpNone) {
  StartOn(kMirror);
  SerialListen(true);
  ASSERT_EQ(TakePolling(6), "READY\n");
  SerialListen(false);
  // One packet at a time, as the classic Kermit does: listening while the answer comes,
  // the keyboard polled before every byte, with bytes of the answer still on the line.
  int empty = 0, bytes = 0;
  keyboard.waits = 0;
  for (int round = 0; round < 200; ++round) {
    std::string packet = "\x01" + std::to_string(round) + std::string(round % 90, '~') + "\r";
    Send(packet);
    SerialListen(true);
    const std::string got = TakePolling(packet.size(), true, &empty);
    SerialListen(false);
    ASSERT_EQ(got, packet) << "round " << round;
    bytes += int(packet.size());
  }
  // A poll with bytes there comes back at once: only the polls around an empty ring (the
  // one after it, and the one before the next take) wait, never one a byte. The more the
  // machine is loaded, the more often the ring is found empty, so this holds under load.
  EXPECT_LE(keyboard.waits, 2 * empty + 2) << bytes << " bytes";
}

TEST_F(IdleWaitTest, ALineThatEndsUnderAListeningLoopIsSeenDownWithoutASpin) {
  // The command ends after three bytes; terminal mode's loop listens anew on every pass.
  StartOn("exec:stty raw -echo && echo READY && head -c 3 >/dev/null");
  SerialListen(true);
  ASSERT_EQ(TakePolling(6), "READY\n");
  Send("abc");
  const auto start = Clock::now();
  int emptyPolls = 0;
  while (!SerialLineLost() && MsSince(start) < 20000) {
    SerialListen(true);
    uint8_t b;
    if (SerialTakeByte(b)) continue;
    ReadBiosKey();
    ++emptyPolls;
  }
  const int ms = MsSince(start);
  SerialListen(false);
  EXPECT_TRUE(SerialLineLost());
  // At most one poll a millisecond, and one at once after each piece of news.
  EXPECT_LE(emptyPolls, ms + 20) << "in " << ms << " ms";
}

}  // namespace
