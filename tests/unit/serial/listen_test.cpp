// The main program's own writes and reads on a line that passes bytes unchanged (a pty of
// an exec: command): the order of what is sent and received stays that of the bytes, a
// flush still drops the old input, and a wait on WakeFd() wakes on the line's bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pty_host.h"

namespace {

// A host that writes back every byte it is sent, unchanged.
constexpr const char* kMirror = "exec:stty raw -echo && echo READY && exec cat";

struct ListenTest : ::testing::Test {
  void SetUp() override {
    SerialSetLine(9600, 8, 1, 'N');
    InstallOn(kMirror);
    ASSERT_TRUE(WaitUntil(SerialLineUp));
    ASSERT_EQ(TakeAll(6), "READY\n");  // raw: no CR added
  }
  void TearDown() override { SerialUninstall(); }
};

void Send(const std::string& s) {
  SerialSendBytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

std::string Numbered(int packets) {
  std::string all;
  for (int i = 0; i < packets; ++i) all += "\x01" + std::to_string(i) + "-packet\r";
  return all;
}

TEST_F(ListenTest, PacketsAndAnswersKeepTheirOrderBetweenTheTwoWaysOfSendingAndTaking) {
  // Single bytes go through the thread's queue, blocks may go straight to the line, and
  // answers are read now by the program, now (between the waits) by the thread.
  std::string sent, got;
  for (int round = 0; round < 200; ++round) {
    std::string packet = Numbered(round % 7 + 1);
    SerialSendByte('<');
    Send(packet);
    SerialSendByte('>');
    sent += "<" + packet + ">";
    if (round % 3 == 0)
      got += TakeAll(sent.size() - got.size());
    else
      got += TakeListening(sent.size() - got.size());
    ASSERT_EQ(got, sent) << "round " << round;
  }
}

TEST_F(ListenTest, ABlockLargerThanThePtyTakesAtOnceArrivesWhole) {
  std::string block;
  for (int i = 0; block.size() < 100000; ++i) block += Numbered(1) + std::to_string(i);
  std::string got;
  // cat writes back while we still send: take as we go, or both sides stall.
  std::thread sender([&] { Send(block); });
  got = TakeListening(block.size(), 10000);
  sender.join();
  EXPECT_EQ(got.size(), block.size());
  EXPECT_TRUE(got == block);
}

TEST_F(ListenTest, AWaitOnWakeFdEndsWhenTheLineHasBytes) {
  SerialListen(true);
  pollfd p{WakeFd(), POLLIN, 0};
  DrainWake();
  EXPECT_EQ(poll(&p, 1, 0), 0);
  Send("x");
  EXPECT_EQ(poll(&p, 1, 3000), 1);
  uint8_t b = 0;
  EXPECT_TRUE(SerialTakeByte(b));
  EXPECT_EQ(b, 'x');
  // Read: nothing is left to wake for.
  EXPECT_EQ(poll(&p, 1, 0), 0);
  SerialListen(false);
}

TEST_F(ListenTest, OutsideAWaitTheThreadReadsAgainOnceSomeoneTakesABytes) {
  EXPECT_EQ(TakeListening(2, 100), "");
  Send("ab");
  // Not listening: the bytes wait in the kernel until a byte is asked for, then the
  // thread stores them and tells the program as it always does.
  const uint64_t before = LineProgress();
  EXPECT_EQ(TakeAll(2), "ab");
  EXPECT_GT(LineProgress(), before);
}

TEST_F(ListenTest, AFlushDropsWhatCameBeforeItAndKeepsWhatCameAfter) {
  SerialListen(true);
  DrainWake();
  Send("old");
  pollfd p{WakeFd(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 3000), 1);  // the old bytes are back, unread
  SerialFlushInput();
  Send("new");
  SerialListen(false);
  EXPECT_EQ(TakeListening(3), "new");
  EXPECT_EQ(TakeListening(1, 200), "");
}

TEST(ListenLine, ACommandThatEndsWhileTheProgramListensTakesTheLineDown) {
  SerialSetLine(9600, 8, 1, 'N');
  InstallOn("exec:stty raw -echo && head -c 3");
  ASSERT_TRUE(WaitUntil(SerialLineUp));
  Send("abc");
  ShortStr news;
  bool down = false;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!down && std::chrono::steady_clock::now() < end) {
    TakeListening(1, 10);
    down = SerialLineNews(news);
  }
  ASSERT_TRUE(down);
  EXPECT_NE(news.str().find("komento p\x84\x84ttyi"), std::string::npos) << news.str();
  EXPECT_FALSE(SerialLineUp());
  SerialUninstall();
}

}  // namespace
