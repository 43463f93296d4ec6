// vttest as the host program on a kernel pty: its bytes go through FeedChar one at a time,
// the engine's replies go back through the pty as terminal mode sends them, and the
// screens vttest draws must come out as it describes them.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "engine_fixture.h"

namespace {

class VttestHost {
 public:
  VttestHost() {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "vt100", 1);
      execlp("vttest", "vttest", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~VttestHost() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool Started() const { return pid_ > 0 && master_ >= 0; }
  void Send(const std::string& s) { (void)!write(master_, s.data(), s.size()); }

  // Feeds what vttest writes and answers with the engine's replies until vttest has been
  // quiet for a while (it waits for a key after each screen) with shown() true; false after
  // 10 s.
  bool Settle(const std::function<bool()>& shown, int quietMs = 150) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, quietMs) <= 0) {
        if (shown()) return true;
        continue;
      }
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return shown();
      for (ssize_t i = 0; i < n; ++i) {
        uint8_t c = uint8_t(buf[i]);
        FeedChar(c);
      }
      std::string replies;
      for (uint16_t code; NextInput(code), code != 0;) replies += char(code);
      if (!replies.empty()) Send(replies);
    }
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
};

}  // namespace

class VttestAsHost : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    frontend = nullptr;  // no keys: NextInput hands out replies only
    UseUsAscii();
  }
  static bool Shows(const std::string& text) {
    for (int y = 1; y <= 24; ++y)
      if (Row(y).find(text) != std::string::npos) return true;
    return false;
  }
  static std::string Screen() {
    std::string s;
    for (int y = 1; y <= 24; ++y) s += Row(y) + "\n";
    return s;
  }
};

TEST_F(VttestAsHost, CursorMovementScreensComeOutAsDescribed) {
  if (access("/usr/bin/vttest", X_OK) != 0) GTEST_SKIP() << "vttest is not installed";
  VttestHost vttest;
  ASSERT_TRUE(vttest.Started());
  ASSERT_TRUE(vttest.Settle([] { return Shows("Enter choice number"); })) << Screen();
  auto next = [&](const char* key) {
    vttest.Send(key);
    return vttest.Settle([] { return Shows("Push <RETURN>"); });
  };

  // A border of *'s and +'s round the edge, the text in the middle. (The frame of E's
  // round it comes from the screen alignment pattern, ESC # 8, which this terminal does
  // not have: its ESC # finals only mark lines.)
  ASSERT_TRUE(next("1\r")) << Screen();
  std::string screen = Screen();
  EXPECT_EQ(Row(1), std::string(80, '*')) << screen;
  EXPECT_EQ(Row(24), std::string(80, '*')) << screen;
  EXPECT_EQ(Row(2), "*" + std::string(78, '+') + "*") << screen;
  EXPECT_EQ(Row(23), "*" + std::string(78, '+') + "*") << screen;
  for (int y = 3; y <= 22; ++y) {
    EXPECT_EQ(Row(y).substr(0, 2), "*+") << "row " << y << "\n" << screen;
    EXPECT_EQ(Row(y).substr(78), "+*") << "row " << y << "\n" << screen;
  }
  EXPECT_EQ(Row(11).substr(12, 28), "The screen should be cleared") << screen;

  ASSERT_TRUE(next("\r"));  // the same in 132 columns, which this terminal only records

  // Autowrap with control characters mixed in: letters in order down both margins.
  ASSERT_TRUE(next("\r")) << Screen();
  screen = Screen();
  for (int y = 3; y <= 20; ++y)
    EXPECT_EQ(Row(y), std::string(1, char('I' + y - 3)) + std::string(78, ' ') + char('i' + y - 3))
        << screen;

  ASSERT_TRUE(next("\r"));  // 132 columns again

  // Cursor-control characters inside ESC sequences: four identical lines.
  ASSERT_TRUE(next("\r")) << Screen();
  screen = Screen();
  ASSERT_TRUE(Shows("four identical lines")) << screen;
  for (int y = 4; y <= 7; ++y) EXPECT_EQ(Row(y), "A B C D E F G H I") << screen;

  // Leading zeros in ESC sequences.
  ASSERT_TRUE(next("\r")) << Screen();
  screen = Screen();
  ASSERT_TRUE(Shows("Test of leading zeros")) << screen;
  EXPECT_EQ(Row(4), "This is a correct sentence") << screen;
}
