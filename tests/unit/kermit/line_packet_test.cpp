// Packets over a command's pty, the line on which the program writes and reads for itself
// while it waits for an answer: what goes out comes back whole, packet after packet, and
// ALT-X still ends a wait that nothing answers.
#include <gtest/gtest.h>

#include <string>

#include "kermit/packet.h"
#include "kermit/scripted.h"
#include "platform/keys.h"
#include "serial/serial.h"

namespace {

HeadlessFrontend display;

struct LinePacketTest : ::testing::Test {
  void SetUp() override {
    display.keys.clear();
    display.onScriptDry = nullptr;
    ScriptedLine s;
    // A partner that answers every packet with itself.
    s.line = "exec:stty raw -echo && echo READY && exec cat";
    StartScriptedTransfers(display, s);
    ASSERT_TRUE(WaitForText("READY\n"));
    KermitInitParams();
  }
  void TearDown() override {
    StopScriptedTransfers();
    display.onScriptDry = nullptr;
  }
};

TEST_F(LinePacketTest, EveryPacketComesBackWhole) {
  for (int i = 0; i < 300; ++i) {
    std::string text;
    for (int k = 0; k < i % 80; ++k) text.push_back(char('!' + (i + k) % 90));
    const ShortStr data(text);
    // Written past SendPacket: what comes back is the partner's packet, not our echo.
    uint8_t wire[kKermitMaxWire];
    SerialSendBytes(wire, BuildPacket('D', int16_t(i % 64), data, wire));
    char type = 0;
    int16_t seq = -1;
    KermitData got;
    KermitStatus status = KermitStatus(-9);
    ReceivePacket(type, seq, got, status);
    ASSERT_EQ(status, KermitStatus::kOk) << "packet " << i;
    EXPECT_EQ(type, 'D');
    EXPECT_EQ(seq, i % 64);
    EXPECT_EQ(got.str(), text) << "packet " << i;
  }
}

TEST_F(LinePacketTest, TheEchoOfOurOwnPacketIsNoAnswer) {
  SendPacket('S', 0, ShortStr("~* @-#Y"));
  uint8_t wire[kKermitMaxWire];
  SerialSendBytes(wire, BuildPacket('Y', 0, ShortStr("~/ @-#Y"), wire));
  char type = 0;
  int16_t seq = -1;
  KermitData got;
  KermitStatus status = KermitStatus(-9);
  ReceivePacket(type, seq, got, status);
  EXPECT_EQ(status, KermitStatus::kOk);
  EXPECT_EQ(type, 'Y');
  EXPECT_EQ(got.str(), "~/ @-#Y");
}

TEST_F(LinePacketTest, AltXEndsAWaitThatNothingAnswers) {
  int dry = 0;
  display.onScriptDry = [&] {
    if (++dry == 20) display.Press(kKeyAltX);
  };
  char type = 0;
  int16_t seq = 0;
  KermitData got;
  KermitStatus status = KermitStatus::kOk;
  ReceivePacket(type, seq, got, status);
  EXPECT_EQ(status, KermitStatus::kAltX);
  EXPECT_EQ(type, ' ');
}

}  // namespace
