// exec: lines: a shell command on a new pty.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "pty_host.h"

namespace {

// Makes a shell command the far end of the serial line and checks what the driver delivers, drops
// and reports. Each test installs an exec: command, uses TakeUntil to empty the ring until an
// awaited text has come, and ends with SerialUninstall. TakeUntil may return more than the wanted
// text, and after a timeout it returns whatever came, so callers look for the text themselves.
std::string TakeUntil(const std::string& wanted, int ms = 3000) {
  std::string got;
  WaitUntil(
      [&] {
        uint8_t b;
        while (SerialTakeByte(b)) got.push_back(char(b));
        return got.find(wanted) != std::string::npos;
      },
      ms);
  return got;
}

TEST(ExecLine, StartsInTheKernelsDefaultModeOnAn80By24PtyAsAVt220) {
  SerialSetLine(9600, 8, 1, 'N');
  // Set to something else here, so that vt220 can't be inherited from the test's own environment.
  setenv("TERM", "xterm-256color", 1);
  InstallOn("exec:stty -a; echo TERM=$TERM; echo END");
  std::string out = TakeUntil("END");
  EXPECT_NE(out.find("rows 24; columns 80"), std::string::npos) << out;
  // The leading blank tells icanon from -icanon; the blanks around echo also rule out echoe and
  // echok.
  EXPECT_NE(out.find(" icanon"), std::string::npos) << out;
  EXPECT_NE(out.find(" echo "), std::string::npos) << out;
  EXPECT_NE(out.find("TERM=vt220"), std::string::npos) << out;
  SerialUninstall();
}

TEST(ExecLine, BytesGoBothWays) {
  SerialSetLine(9600, 8, 1, 'N');
  InstallOn("exec:exec cat");
  ASSERT_TRUE(WaitUntil(SerialLineUp));
  // In the default mode the tty turns the \r into a newline, which completes the line for cat; on
  // output each newline becomes \r\n.
  for (char c : std::string("abc\r")) SerialSendByte(uint8_t(c));
  // The tty echoes the line and cat writes it back.
  EXPECT_NE(TakeUntil("abc\r\nabc\r\n").find("abc\r\nabc\r\n"), std::string::npos);
  SerialUninstall();
}

TEST(ExecLine, ACommandThatEndsLeavesTheLineDownWithANotice) {
  SerialSetLine(9600, 8, 1, 'N');
  InstallOn("exec:echo bye");
  EXPECT_NE(TakeUntil("bye").find("bye"), std::string::npos);
  ShortStr news;
  ASSERT_TRUE(WaitUntil([&] { return SerialLineNews(news); }));
  EXPECT_NE(news.str().find("komento p\x84\x84ttyi"), std::string::npos) << news.str();
  EXPECT_FALSE(SerialLineUp());
  SerialSendByte('x');  // dropped, no hang
  SerialUninstall();
}

TEST(ExecLine, UninstallEndsACommandThatIgnoresTheHangup) {
  SerialSetLine(9600, 8, 1, 'N');
  // The shell prints its own pid first, so the test can look for that very process afterwards.
  InstallOn("exec:trap '' HUP; echo $$; while :; do sleep 1; done");
  std::string out = TakeUntil("\n");
  pid_t pid = pid_t(std::stol(out));
  ASSERT_GT(pid, 0);
  auto start = std::chrono::steady_clock::now();
  SerialUninstall();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // Signal 0 only asks whether the pid exists. A zombie still does, so the command must have been
  // reaped as well as ended.
  EXPECT_NE(kill(pid, 0), 0);
}

}  // namespace

namespace {

TEST(ExecLine, ACommandThatReadsNothingCannotHoldTheProgram) {
  SerialSetLine(9600, 8, 1, 'N');
  // READY comes after stty, so by then the pty is raw and echoes nothing. sleep never reads, so
  // what is sent piles up.
  InstallOn("exec:stty raw -echo; echo READY; exec sleep 30");
  TakeUntil("READY");
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 200000; ++i) SerialSendByte('a');
  auto took = std::chrono::steady_clock::now() - start;
  // The wait for a stuck line can't be paid per byte: even 1 ms each would make 200 seconds.
  EXPECT_LT(took, std::chrono::seconds(8));
  ShortStr news;
  ASSERT_TRUE(SerialLineNews(news));
  EXPECT_NE(news.str().find("ei ota vastaan"), std::string::npos) << news.str();
  EXPECT_TRUE(SerialLineUp());
  SerialUninstall();
}

TEST(ExecLine, NorCanOneBlockThatItNeverTakes) {
  SerialSetLine(9600, 8, 1, 'N');
  InstallOn("exec:stty raw -echo; echo READY; exec sleep 30");
  TakeUntil("READY");
  const std::string block(200000, 'a');
  auto start = std::chrono::steady_clock::now();
  SerialSendBytes(reinterpret_cast<const uint8_t*>(block.data()), block.size());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  ShortStr news;
  ASSERT_TRUE(SerialLineNews(news));
  EXPECT_NE(news.str().find("ei ota vastaan"), std::string::npos) << news.str();
  start = std::chrono::steady_clock::now();
  SerialSendBytes(reinterpret_cast<const uint8_t*>(block.data()), block.size());
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::seconds(1));  // stalled: dropped at once
  SerialUninstall();
}

}  // namespace

namespace {

// User and system time of all threads in this process, the driver's included, but not of the
// command.
double CpuSeconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST(ExecLine, AFullRingAndAnEndedCommandNeitherSpinNorLoseTheRest) {
  SerialSetLine(9600, 8, 1, 'N');
  // The ring fills long before the 5000 bytes are through, so the rest and END must wait outside
  // it.
  InstallOn("exec:stty raw -echo; head -c 5000 /dev/zero | tr '\\0' x; echo END");
  ASSERT_TRUE(WaitUntil([] { return RingUsed() == kRxLastIndex; }));
  double before = CpuSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the command ends meanwhile
  // A thread spinning through the 300 ms would use about 0.3 seconds.
  EXPECT_LT(CpuSeconds() - before, 0.05);
  std::string got = TakeUntil("END");
  EXPECT_EQ(got.find("END"), 5000u);
  EXPECT_EQ(got.substr(0, 5000), std::string(5000, 'x'));
  ASSERT_TRUE(WaitUntil([] { return !SerialLineUp(); }));
  SerialUninstall();
}

}  // namespace
