// The driver on a kernel pty: the ring's thresholds and flow control, parity, clamps and
// read-back, lossless transport.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "pty_host.h"
#include "serial/driver.h"
#include "serial/line_control.h"

namespace {

struct DriverTest : ::testing::Test {
  PtyHost host;
  void SetUp() override {
    ASSERT_FALSE(host.slavePath.empty());
    InstallOn(host.slavePath);
    ASSERT_TRUE(WaitUntil(SerialLineUp));
    SerialSetLine(9600, 8, 1, 'N');
  }
  void TearDown() override { SerialUninstall(); }
};

size_t Count(const std::string& s, char c) { return size_t(std::count(s.begin(), s.end(), c)); }

// Letters only: nothing in them is flow control, so every XON or XOFF on the wire is the
// driver's own.
std::string Letters(size_t count) {
  std::string s(count, '\0');
  for (size_t i = 0; i < count; ++i) s[i] = char('A' + i % 26);
  return s;
}

// Takes count bytes from the ring (waiting for them), no more.
std::string TakeExactly(size_t count) {
  std::string got;
  WaitUntil([&] {
    uint8_t b;
    while (got.size() < count && SerialTakeByte(b)) got.push_back(char(b));
    return got.size() == count;
  });
  return got;
}

TEST_F(DriverTest, XoffAtThe1980thByteAndXonAtTheTickAfterDraining) {
  host.Write(std::string(1979, 'a'));
  ASSERT_TRUE(WaitUntil([] { return RingUsed() == 1979; }));
  EXPECT_EQ(host.Read(100), "");
  EXPECT_FALSE(xonPending);

  host.Write(std::string(30, 'b'));  // more than the ring holds: the rest waits in the pty
  ASSERT_TRUE(WaitUntil([] { return RingUsed() == 2000; }));
  // Bytes 1980..2000 came in one block: one XOFF.
  EXPECT_EQ(host.ReadBytes(1) + host.Read(100), "\x13");
  EXPECT_TRUE(xonPending);

  uint8_t b;
  for (int i = 0; i < 1979; ++i) ASSERT_TRUE(SerialTakeByte(b));
  // 21 left, and the ring refills from the pty: no XON while more than 20 are unread.
  EXPECT_EQ(Count(host.Read(200), '\x11'), 0u);
  std::string rest;
  while (SerialTakeByte(b) || RingUsed()) rest.push_back(char(b));
  std::string after =
      host.Read(3000, [](const std::string& s) { return s.find('\x11') != std::string::npos; });
  EXPECT_EQ(after, "\x11");
  EXPECT_FALSE(xonPending);
}

// The tick stretched far beyond the test, so every XON and XOFF reminder seen is the
// driver's answer to the ring, not the tick's.
struct SlowTickDriverTest : DriverTest {
  void SetUp() override {
    serial_driver::driver.tickPeriod = std::chrono::seconds(600);
    DriverTest::SetUp();
  }
  void TearDown() override {
    DriverTest::TearDown();
    serial_driver::driver.tickPeriod = serial_driver::kTickPeriod;
  }
  // Fills the ring past the XOFF mark and reads the XOFF it sends.
  void HoldTheHost() {
    host.Write(std::string(1990, 'a'));
    ASSERT_TRUE(WaitUntil([] { return RingUsed() == 1990; }));
    ASSERT_EQ(host.ReadBytes(1), "\x13");
    ASSERT_TRUE(xonPending);
  }
};

TEST_F(SlowTickDriverTest, XonAsSoonAsTheRingDrainsByTakingOrFlushing) {
  ASSERT_NO_FATAL_FAILURE(HoldTheHost());
  EXPECT_EQ(TakeExactly(1960).size(), 1960u);  // 30 left: more than the mark
  EXPECT_EQ(host.Read(200), "");
  EXPECT_EQ(TakeExactly(10).size(), 10u);  // 20 left
  EXPECT_EQ(host.ReadBytes(1), "\x11");
  EXPECT_FALSE(xonPending);

  TakeExactly(20);
  ASSERT_NO_FATAL_FAILURE(HoldTheHost());
  SerialFlushInput();
  EXPECT_EQ(host.ReadBytes(1), "\x11");
  EXPECT_FALSE(xonPending);
}

// What the host sent before it stopped waits in the pty and comes in behind each take, so
// the ring stays at the mark for store after store: one XOFF stands for all of them.
TEST_F(SlowTickDriverTest, OneXoffWhileTheRingRefillsAtTheMark) {
  const std::string sent = Letters(12000);
  std::atomic<bool> stop{false};
  std::thread writer([&] { host.Write(sent, &stop); });
  std::string got;
  for (int refill = 0; refill < 5; ++refill) {
    ASSERT_TRUE(WaitUntil([] { return RingUsed() == 2000; })) << refill;
    got += TakeExactly(1000);
  }
  EXPECT_EQ(host.Read(100), "\x13");
  got += TakeExactly(sent.size() - got.size());
  stop = true;
  writer.join();
  EXPECT_TRUE(got == sent);
  EXPECT_EQ(host.ReadBytes(1).substr(0, 1), "\x11");  // perhaps XOFF again after it
}

// With the tick in force the reminder stays, but at most once a tick.
TEST_F(DriverTest, TheXoffReminderComesAtMostOnceATick) {
  const std::string sent = Letters(400000);
  std::atomic<bool> stop{false};
  std::thread writer([&] { host.Write(sent, &stop); });
  ASSERT_TRUE(WaitUntil([] { return RingUsed() == 2000; }));
  const auto start = std::chrono::steady_clock::now();
  std::string got, line;
  while (Count(line, '\x13') < 3 && got.size() < 300000) {
    // Half the ring at a time, each time waiting until it has refilled to the mark.
    got += TakeExactly(1000);
    WaitUntil([] { return RingUsed() == 2000; });
    line += host.ReadSome(0);
  }
  const double ticks = std::chrono::duration<double>(std::chrono::steady_clock::now() - start) /
                       serial_driver::kTickPeriod;
  EXPECT_GE(Count(line, '\x13'), 2u);
  EXPECT_LE(double(Count(line, '\x13')), ticks + 2) << got.size() << " bytes taken";
  stop = true;
  while (!TakeAll(1 << 20, 300).empty()) {}
  writer.join();
}

TEST_F(DriverTest, HostXonXoffReachTheRingAndSetHostXoff) {
  host.Write("x\x13y");
  std::string got;
  uint8_t b;
  ASSERT_TRUE(WaitUntil([&] {
    while (SerialTakeByte(b)) got.push_back(char(b));
    return got.size() == 3;
  }));
  EXPECT_EQ(got, "x\x13y");
  EXPECT_EQ(hostXoff, 1);
  host.Write("\x11");
  ASSERT_TRUE(WaitUntil([] { return hostXoff == 0; }));
}

TEST_F(DriverTest, MarkAndSpaceParityInSoftware) {
  struct Case {
    char parity;
    uint16_t dataBits;
    uint8_t sent, wire, arrives, stored;
    uint8_t hostXoffAfter;
  } cases[] = {
      {'M', 7, 0x41, 0xC1, 0xC1, 0x41, 0},
      {'M', 7, 0x41, 0xC1, 0x93, 0x13, 1},
      {'s', 7, 0xC1, 0x41, 0x93, 0x13, 1},
      {'N', 8, 0xC1, 0xC1, 0x93, 0x93, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.parity));
    SerialSetLine(9600, c.dataBits, 1, c.parity);
    hostXoff = 0;
    SerialSendByte(c.sent);
    EXPECT_EQ(host.ReadBytes(1), std::string(1, char(c.wire)));
    host.Write(std::string(1, char(c.arrives)));
    uint8_t b = 0;
    ASSERT_TRUE(WaitUntil([&] { return SerialTakeByte(b); }));
    EXPECT_EQ(b, c.stored);
    EXPECT_EQ(hostXoff, c.hostXoffAfter);
  }
}

TEST_F(DriverTest, SpeedAndStopBitsReadBackFromTheDevice) {
  // A pty keeps speed and stop bits but always runs 8 bits without parity.
  struct Case {
    uint32_t speed;
    uint16_t stopBits;
    uint32_t gotSpeed;
    uint16_t gotStop;
  } cases[] = {{9600, 1, 9600, 1},     {38400, 2, 38400, 2}, {115200, 1, 115200, 1},
               {230400, 1, 230400, 1}, {20, 0, 50, 1},       {110, 3, 110, 2}};
  for (const Case& c : cases) {
    SerialSetLine(c.speed, 8, c.stopBits, 'N');
    uint32_t speed;
    uint16_t data, stop;
    char parity;
    SerialGetLine(speed, data, stop, parity);
    EXPECT_EQ(speed, c.gotSpeed);
    EXPECT_EQ(stop, c.gotStop);
  }
  SerialSetLine(9600, 7, 1, 'M');
  uint32_t speed;
  uint16_t data, stop;
  char parity;
  SerialGetLine(speed, data, stop, parity);
  EXPECT_EQ(data, 7);
  EXPECT_EQ(parity, 'M');
}

TEST(ExecLine, SettingsReadBackAsSet) {
  InstallOn("exec:cat");
  ASSERT_TRUE(WaitUntil(SerialLineUp));
  struct Case {
    uint32_t speed;
    uint16_t dataBits, stopBits;
    char parity;
    uint32_t gotSpeed;
    uint16_t gotData, gotStop;
    char gotParity;
  } cases[] = {
      {9600, 8, 1, 'N', 9600, 8, 1, 'N'},     {38400, 8, 1, 'N', 38400, 8, 1, 'N'},
      {115200, 8, 1, 'N', 115200, 8, 1, 'N'}, {230400, 7, 1, 'E', 230400, 7, 1, 'E'},
      {20, 8, 1, 'N', 50, 8, 1, 'N'},         {2400, 9, 0, 'e', 2400, 8, 1, 'E'},
      {1200, 4, 3, 'O', 1200, 5, 2, 'O'},     {300, 7, 1, 'X', 300, 7, 1, 'E'},
      {19200, 7, 1, 'M', 19200, 7, 1, 'M'},   {110, 7, 2, 's', 110, 7, 2, 'S'},
  };
  for (const Case& c : cases) {
    SerialSetLine(c.speed, c.dataBits, c.stopBits, c.parity);
    uint32_t speed;
    uint16_t data, stop;
    char parity;
    SerialGetLine(speed, data, stop, parity);
    EXPECT_EQ(speed, c.gotSpeed) << c.speed;
    EXPECT_EQ(data, c.gotData) << c.speed;
    EXPECT_EQ(stop, c.gotStop) << c.speed;
    EXPECT_EQ(parity, c.gotParity) << c.speed;
  }
  SerialUninstall();
}

TEST_F(DriverTest, SixtyFourMebibytesArriveWholeAndInOrder) {
  constexpr size_t kTotal = size_t(64) << 20;
  std::thread writer([&] {
    std::mt19937 gen(7);
    std::string block(1 << 16, '\0');
    for (size_t done = 0; done < kTotal; done += block.size()) {
      for (char& c : block) c = char(gen());
      host.Write(block);
    }
  });
  std::mt19937 gen(7);
  std::string expect(1 << 16, '\0');
  size_t got = 0, mismatches = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (got < kTotal && std::chrono::steady_clock::now() < deadline) {
    uint8_t b;
    if (!SerialTakeByte(b)) {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      continue;
    }
    if (got % expect.size() == 0)
      for (char& c : expect) c = char(gen());
    if (b != uint8_t(expect[got % expect.size()]) && mismatches++ == 0)
      ADD_FAILURE() << "first difference at byte " << got << ": " << int(b) << " for "
                    << int(uint8_t(expect[got % expect.size()]));
    ++got;
    // A consumer slower than the line: it rests now and then.
    if (got % 8192 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  writer.join();
  EXPECT_EQ(got, kTotal);
  EXPECT_EQ(mismatches, 0u);
}

TEST(LineControlTest, ClampsToTheSpeedsALineTakes) {
  // Up to 19200 what a divisor of the 115200 baud clock gives; above it the fastest of
  // 38400, 57600, 115200 and 230400 not above the speed asked for.
  struct Case {
    uint32_t speed, baud;
  } cases[] = {{19200, 19200},   {9600, 9600},     {2400, 2400},    {110, 110},
               {1000, 1001},     {50, 50},         {20, 50},        {0, 50},
               {38400, 38400},   {57600, 57600},   {65535, 57600},  {30000, 19200},
               {115200, 115200}, {230400, 230400}, {921600, 230400}};
  for (const Case& c : cases)
    EXPECT_EQ(MakeLineControl(c.speed, 8, 1, 'N').baud, c.baud) << c.speed;
  LineControl found;
  found.baud = 0;  // a device found at a speed the program cannot name
  uint32_t speed;
  uint16_t data, stop;
  char parity;
  ReadBackLineControl(found, speed, data, stop, parity);
  EXPECT_EQ(speed, 0u);
  found.baud = 115200;
  ReadBackLineControl(found, speed, data, stop, parity);
  EXPECT_EQ(speed, 115200u);
}

TEST(LineControlTest, SoftwareParityOnLinesWithoutUart) {
  LineControl even = MakeLineControl(9600, 7, 1, 'E');
  LineControl odd = MakeLineControl(9600, 7, 1, 'O');
  LineControl none7 = MakeLineControl(9600, 7, 1, 'N');
  EXPECT_EQ(TransmitForm(even, false, 0x41), 0x41);  // two ones: even already
  EXPECT_EQ(TransmitForm(even, false, 0x43), 0xC3);
  EXPECT_EQ(TransmitForm(odd, false, 0x41), 0xC1);
  EXPECT_EQ(TransmitForm(odd, false, 0xC3), 0x43);
  EXPECT_EQ(TransmitForm(none7, false, 0xC1), 0x41);
  EXPECT_EQ(TransmitForm(even, true, 0x43), 0x43);  // a UART makes it itself
  EXPECT_EQ(ReceiveMask(even), 0x7F);
  EXPECT_EQ(ReceiveMask(MakeLineControl(9600, 8, 1, 'E')), 0xFF);
}

}  // namespace

namespace {

TEST_F(DriverTest, AFlushAlsoDropsWhatWaitedBehindAFullRing) {
  host.Write(std::string(4000, 'a') + "\x13");
  ASSERT_TRUE(WaitUntil([] { return RingUsed() == kRxLastIndex; }));
  SerialFlushInput();
  EXPECT_EQ(RingUsed(), 0);
  SerialSendByte('?');  // goes out only after the old input is gone
  // The ring's XOFF, the XON of the flush that emptied it, then ours.
  EXPECT_EQ(host.ReadBytes(3), "\x13\x11?");
  host.Write("NEW");
  std::string got;
  ASSERT_TRUE(WaitUntil([&] {
    uint8_t b;
    while (SerialTakeByte(b)) got.push_back(char(b));
    return got.size() >= 3;
  }));
  EXPECT_EQ(got, "NEW");
  EXPECT_EQ(hostXoff, 1);  // the XOFF among the dropped bytes still counted
}

TEST_F(DriverTest, AnXonComingRightAfterAFlushStillCounts) {
  // The XON may be read before the reader has seen the flush; it must not be lost with
  // the flushed bytes, or a command waiting for it would wait for ever.
  for (int round = 0; round < 200; ++round) {
    host.Write("\x13");
    ASSERT_TRUE(WaitUntil([] { return hostXoff == 1; })) << "round " << round;
    SerialFlushInput();
    host.Write("\x11");
    ASSERT_TRUE(WaitUntil([] { return hostXoff == 0; }, 1000)) << "round " << round;
    uint8_t b;
    while (SerialTakeByte(b)) {}
  }
}

}  // namespace

namespace {

TEST_F(DriverTest, ABlockFarBeyondTheQueueArrivesWholeAndInOrder) {
  const std::string block = Letters(300000);  // the queue holds 4096, a pty's UART less
  std::string got;
  std::thread host_reads([&] { got = host.ReadBytes(block.size(), 20000); });
  SerialSendBytes(reinterpret_cast<const uint8_t*>(block.data()), block.size());
  host_reads.join();
  EXPECT_EQ(got.size(), block.size());
  EXPECT_TRUE(got == block) << "first difference at "
                            << std::mismatch(got.begin(), got.end(), block.begin()).first -
                                   got.begin();
}

TEST_F(DriverTest, TheDriversXoffGoesInAmongTheBytesOfABlock) {
  const std::string block = Letters(200000);
  std::string got;
  std::thread host_side([&] {
    got = host.ReadBytes(1000, 10000);
    host.Write(std::string(1990, 'a'));  // the ring fills while the block is on its way
    got += host.Read(
        20000, [&](const std::string& s) { return got.size() + s.size() >= block.size() + 1; });
  });
  SerialSendBytes(reinterpret_cast<const uint8_t*>(block.data()), block.size());
  host_side.join();
  size_t firstXoff = got.find('\x13');
  ASSERT_NE(firstXoff, std::string::npos);
  // Not held back until the block had gone: a byte at a time, as each would have gone.
  EXPECT_LT(firstXoff, block.size() - 1000);
  EXPECT_EQ(Count(got, '\x13'), 1u);
  std::string data = got;
  data.erase(std::remove(data.begin(), data.end(), '\x13'), data.end());
  EXPECT_TRUE(data == block);
}

TEST_F(DriverTest, ABlockIsMadeByteByByteAsSerialSendByteMakesIt) {
  host.Write(std::string(1990, 'a'));
  ASSERT_TRUE(WaitUntil([] { return RingUsed() == 1990; }));
  EXPECT_EQ(host.ReadBytes(1) + host.Read(100), "\x13");
  ASSERT_TRUE(xonPending);
  SerialSetLine(9600, 7, 1, 'M');  // the eighth bit forced in software, even on a UART
  const uint8_t block[] = {0x41, 0x11, 0x00, 0xC1};
  SerialSendBytes(block, sizeof block);
  EXPECT_FALSE(xonPending);  // the XON among them is the program's XON
  EXPECT_EQ(host.ReadBytes(4), "\xC1\x91\x80\xC1");
  SerialFlushInput();
  EXPECT_EQ(host.Read(300), "");  // and the tick sends none of its own
  SerialSendBytes(block, 0);
  EXPECT_EQ(host.Read(100), "");
}

}  // namespace
