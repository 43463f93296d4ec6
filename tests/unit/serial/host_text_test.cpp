// SendAndWait and WaitForXon against a scripted host on a pty, keys from the headless
// frontend.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "core/host_text.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "pty_host.h"

namespace {

// The host's side runs in a thread: it reads what comes and answers as its script says.
struct ScriptedHost {
  PtyHost pty;
  std::thread thread;
  // The test's thread sets this while the host's thread polls it; received is shared too, under
  // lock.
  std::atomic<bool> done{false};
  std::mutex lock;
  std::string received;  // everything the program sent

  std::string Received() {
    std::lock_guard<std::mutex> g(lock);
    return received;
  }
  // answer(received so far) returns what to write now (once per call).
  void Run(std::function<std::string(const std::string&)> answer) {
    // The script is called on every pass, even when nothing new has come, so it must remember what
    // it has answered. It gets a copy and runs outside the lock, on this thread.
    thread = std::thread([this, answer] {
      while (!done) {
        std::string got = pty.Read(5);
        std::string all;
        {
          std::lock_guard<std::mutex> g(lock);
          received += got;
          all = received;
        }
        std::string reply = answer(all);
        if (!reply.empty()) pty.Write(reply);
      }
    });
  }
  ~ScriptedHost() {
    done = true;
    // Destroying a std::thread that is still joinable ends the program.
    if (thread.joinable()) thread.join();
  }
};

bool SeisShown() {
  std::string row = ScreenRow(25);
  // Index 74 is column 75, so the four letters fill columns 75 to 78 and end the row.
  return row.size() == 78 && row.substr(74) == "SEIS" &&
         ScreenAttr(75, 25) == uiAttributes.attrReverse;
}

struct HostTextTest : ::testing::Test {
  HeadlessFrontend fe;
  uint8_t leftSet[4] = {};
  uint8_t hold = 0;
  ScriptedHost host;
  uint16_t key = 0;
  bool promptSeen = false;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

  void SetUp() override {
    frontend = &fe;
    InitEngine();
    SetHoldFlag(leftSet, hold);
    BlankVideoMemory();
    InstallOn(host.pty.slavePath);
    ASSERT_TRUE(WaitUntil(SerialLineUp));
    SerialSetLine(9600, 8, 1, 'N');
    // Never wait for ever: a test that goes wrong ends with ALT-X after 5 seconds.
    fe.onScriptDry = [this] { DryCheck(); };
  }
  void TearDown() override {
    host.done = true;
    if (host.thread.joinable()) host.thread.join();
    SerialUninstall();
    frontend = nullptr;
  }
  // Lets a test choose when ALT-X is pressed; left empty, only the deadline presses it. A test may
  // also use it just to watch the screen, returning false.
  std::function<bool()> altXWhen;
  void DryCheck() {
    if ((altXWhen && altXWhen()) ||
        std::chrono::steady_clock::now() - start > std::chrono::seconds(5))
      fe.Press(kKeyAltX);
  }
  // Tells an ALT-X that a test asked for from one pressed by the deadline, since both leave the
  // same key.
  bool TimedOut() { return std::chrono::steady_clock::now() - start > std::chrono::seconds(5); }
};

// Answers once when the whole command has come.
std::function<std::string(const std::string&)> AfterCommand(std::string command,
                                                            std::string answer) {
  // Copies of the returned function share this flag, so the answer goes out once however often the
  // function is copied.
  auto sent = std::make_shared<bool>(false);
  return [=](const std::string& got) {
    // Only the length is compared; the tests check the bytes themselves through Received.
    if (*sent || got.size() < command.size()) return std::string();
    *sent = true;
    return answer;
  };
}

TEST_F(HostTextTest, TheByteThatBreaksTheMatchIsNotTriedAgain) {
  // In "$$ " the second $ breaks the match begun by the first and is not taken as a new start, so
  // the blank after it matches nothing. In "$x$ " it is the x that is used up, and the next $
  // starts afresh.
  struct Case {
    const char* output;
    bool matches;
  } cases[] = {{"$$ ", false}, {"$x$ ", true}, {"abc$ more", true}, {"$", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    // The last case's thread must be joined before received is cleared and before Run assigns a
    // new one, as assigning over a joinable thread ends the program.
    host.done = true;
    if (host.thread.joinable()) host.thread.join();
    host.done = false;
    {
      std::lock_guard<std::mutex> g(host.lock);
      host.received.clear();
    }
    std::string out = c.output;
    host.Run(AfterCommand("DIR\r", out));
    start = std::chrono::steady_clock::now();
    // Without a match: ALT-X once the host's output has all been taken.
    altXWhen = [&] {
      // Both indices count from the start of the ring: for the output "$" each must be 1, meaning
      // that the byte has come and been taken.
      return !c.matches && rxRing.rxWriteIndex == out.size() && rxRing.rxReadIndex == out.size();
    };
    key = 0;
    SendAndWait("DIR\r", "$ ", key, 0xFF, promptSeen, 0);
    EXPECT_EQ(host.Received(), "DIR\r");
    EXPECT_EQ(key == kKeyAltX, !c.matches);
    EXPECT_EQ(promptSeen, c.matches);
    EXPECT_EQ(RingUsed(), 0);  // what came after the match was consumed too
    EXPECT_FALSE(TimedOut());
  }
}

TEST_F(HostTextTest, AWaitWithNoCommandFindsTheTextThatCameBeforeIt) {
  host.pty.Write("C-Kermit READY TO SERVE...\r\n");
  // 26 characters and the \r\n. All of it is in the ring before the wait starts, so nothing that
  // comes later can satisfy it.
  ASSERT_TRUE(WaitUntil([] { return RingUsed() == 28; }));
  SendAndWait(ShortStr(), "READY TO SERVE", key, 0xFF, promptSeen, 0);
  EXPECT_NE(key, kKeyAltX);
  EXPECT_TRUE(promptSeen);
  EXPECT_FALSE(TimedOut());
}

TEST_F(HostTextTest, EchoModeWaitsForEachByteAndSeesThePrompt) {
  // The host echoes every byte, then prints a prompt character and the awaited text.
  host.Run([](const std::string& got) -> std::string {
    static size_t echoed = 0;
    // Only the bytes not yet echoed: with KE echoed and KER received, this is R.
    std::string reply = got.substr(echoed);
    echoed = got.size();
    // got stays the same on later passes, but reply is then empty, so the prompt is sent once.
    if (got == "KERMIT\r" && !reply.empty()) reply += "\r\nC-Kermit>SERVER READY";
    return reply;
  });
  SendAndWait("KERMIT\r", "READY", key, '>', promptSeen, kWaitForEcho);
  EXPECT_NE(key, kKeyAltX);
  EXPECT_TRUE(promptSeen);
}

TEST_F(HostTextTest, EchoModeWithAHostThatNeverEchoesWaitsAfterTheFirstByte) {
  host.Run([](const std::string&) { return std::string(); });
  // The 300 ms give a second byte time to show itself. If one came, the size would no longer be 1
  // and only the deadline would end the wait.
  altXWhen = [&] {
    return host.Received().size() == 1 &&
           std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300);
  };
  SendAndWait("DIR\r", "$ ", key, 0xFF, promptSeen, kWaitForEcho);
  EXPECT_EQ(key, kKeyAltX);
  EXPECT_EQ(host.Received(), "D");
  EXPECT_FALSE(TimedOut());
}

TEST_F(HostTextTest, XoffHoldsTheCommandBackWithSeisUntilXon) {
  std::atomic<bool> release{false};
  bool sawSeis = false;
  std::string heldBack;
  host.pty.Write("\x13");
  ASSERT_TRUE(WaitUntil([] { return hostXoff == 1; }));
  host.Run([&, answered = false](const std::string& got) mutable -> std::string {
    // exchange clears the flag as it reads it, so one release gives one XON.
    if (release.exchange(false)) return "\x11";
    if (!answered && got == "SHOW\r") {
      answered = true;
      return "ok\r\n$ ";
    }
    return {};
  });
  altXWhen = [&] {
    if (!sawSeis && SeisShown()) {
      sawSeis = true;
      // Recorded before release is set; afterwards the command may already be on its way.
      heldBack = host.Received();
      release = true;
    }
    return false;
  };
  SendAndWait("SHOW\r", "$ ", key, 0xFF, promptSeen, 0);
  EXPECT_TRUE(sawSeis);
  EXPECT_EQ(heldBack, "");
  EXPECT_EQ(host.Received(), "SHOW\r");
  EXPECT_NE(key, kKeyAltX);
  EXPECT_TRUE(promptSeen);
  EXPECT_EQ(ScreenRow(25), "");  // the field blanked again
  EXPECT_FALSE(TimedOut());
}

TEST_F(HostTextTest, AltXEndsTheXoffWait) {
  host.pty.Write("\x13");
  ASSERT_TRUE(WaitUntil([] { return hostXoff == 1; }));
  // ALT-X is pressed only once the field shows, so it reaches the XOFF wait and not an earlier
  // step.
  altXWhen = SeisShown;
  SendAndWait("SHOW\r", "$ ", key, 0xFF, promptSeen, 0);
  EXPECT_EQ(key, kKeyAltX);
  EXPECT_EQ(host.pty.Read(100), "");
  EXPECT_FALSE(TimedOut());
}

TEST_F(HostTextTest, SendTextSendsEveryByteAndWaitsForNothing) {
  hostXoff = 1;  // SendText does not look
  SendText("SET DEF [USER]\r");
  // No script runs in this test, so no other thread takes these 15 bytes from the pty.
  EXPECT_EQ(host.pty.ReadBytes(15), "SET DEF [USER]\r");
}

}  // namespace
