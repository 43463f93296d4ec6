// The packet reader on bytes as a partner sends them (from memory: the line's part is the
// serial driver's), with what it leaves on the screen.
#include <gtest/gtest.h>

#include <string>

#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "kermit/packet.h"
#include "partner_packet.h"
#include "platform/headless.h"
#include "shell/startup.h"

namespace {

// Feeds ReceivePacketFrom from a string and checks the type, number, data and status it gives,
// together with the trail it writes on row 7. Read loads the string, rewinds the position and runs
// the reader once; the reader calls FromWire for its bytes. The string and position are globals
// because FromWire is a plain function, while the fixture owns the display behind the global
// frontend. The agreed lengths and checks come from kermitParams, which a test changes before it
// reads.
std::string wire;
size_t wirePos;

void FromWire(uint8_t stopByte, uint8_t& b, KermitStatus& status) {
  status = KermitStatus::kOk;
  b = 0;
  // The end of the string counts as a time-out at once, so a test of a cut packet does not wait.
  if (wirePos >= wire.size()) {
    status = KermitStatus::kTimeOut;
    return;
  }
  b = uint8_t(wire[wirePos++]);
  // The stop byte is still handed over in b; only the status tells the reader that it came.
  if (b == stopByte) status = KermitStatus::kCarriageReturn;
}

class PacketReaderTest : public ::testing::Test {
 protected:
  HeadlessFrontend display;
  uint8_t hold = 0, leftSet[4] = {};
  void SetUp() override {
    frontend = &display;
    InitShellUnit();
    InitEngine();
    SetHostVariables(printRequest, printFirstRow, printLastRow, noLocalEcho);
    SetHoldFlag(leftSet, hold);
    DeriveUiAttributes();
    ClearScreen();
    MoveCursorTo(1, 7);
    KermitInitParams();
  }
  // frontend points at a member of this fixture and must not outlive it.
  void TearDown() override { frontend = nullptr; }

  struct Got {
    char type;
    int16_t seq;
    std::string data;
    KermitStatus status;
  };
  Got Read(const std::string& bytes) {
    wire = bytes;
    wirePos = 0;
    // Start values that show whether the reader wrote its results: "?" and 99 are expected by no
    // test. The number starts at -1, so a -1 afterwards only means that none was given.
    Got g{'?', -1, "", KermitStatus(99)};
    KermitData data;
    ReceivePacketFrom(FromWire, g.type, g.seq, data, g.status);
    g.data = data.str();
    return g;
  }
};

TEST_F(PacketReaderTest, GoodPacketsAreTakenWithTheirTypeOnTheTrail) {
  Got g = Read("noise before " + Packet('D', 5, "abc#M"));
  EXPECT_EQ(g.status, KermitStatus::kOk);
  EXPECT_EQ(g.type, 'D');
  EXPECT_EQ(g.seq, 5);
  EXPECT_EQ(g.data, "abc#M");
  // LEN "#": an empty data field is a good packet.
  g = Read(Packet('Y', 63, ""));
  EXPECT_EQ(g.status, KermitStatus::kOk);
  EXPECT_EQ(g.data, "");
  // Both reads left their mark on the same row, as nothing cleared it between them: one small
  // letter for each good packet's type.
  EXPECT_EQ(ScreenRow(7), "dy");
}

TEST_F(PacketReaderTest, TextBeforeTheMarkIsSkippedCrsAndAll) {
  // A fresh pty's echo of our Send-Init, then the peer's greeting, then its answer.
  Got g = Read("^A* S~* @-#Y/\r\nC-Kermit 10.0, Entering server mode\r\n\r\n" +
               Packet('Y', 0, "~/ @-#Y"));
  EXPECT_EQ(g.status, KermitStatus::kOk);
  EXPECT_EQ(g.type, 'Y');
  EXPECT_EQ(g.data, "~/ @-#Y");
  EXPECT_EQ(ScreenRow(7), "y");
  // Nothing but text: only the time-out ends the wait.
  EXPECT_EQ(Read("READY TO SERVE\r\n").status, KermitStatus::kTimeOut);
}

TEST_F(PacketReaderTest, DamagedPacketsFailWithVirhe) {
  std::string badCheck = Packet('Y', 1, "");
  // The check is the last character before the CR; flipping one bit makes it wrong and leaves the
  // length right.
  badCheck[badCheck.size() - 2] ^= 1;
  struct Case {
    const char* what;
    std::string bytes;
    KermitStatus status;
  } cases[] = {
      {"wrong check", badCheck, KermitStatus::kBadCheck},
      {"LEN below 35", std::string("\x01\x22 Y@\r"), KermitStatus::kBadCheck},
      {"CR inside", std::string("\x01# Y\r"), KermitStatus::kCarriageReturn},
      {"NUL as terminator", Packet('Y', 0, "").substr(0, 5) + std::string(1, '\0'),
       KermitStatus::kCarriageReturn},
      {"cut off", Packet('D', 2, "abcdef").substr(0, 6), KermitStatus::kTimeOut},
  };
  for (const auto& c : cases) {
    // Each row needs an empty trail, or the VIRHE! of the row before would satisfy the search
    // below.
    ClearScreen();
    MoveCursorTo(1, 7);
    Got g = Read(c.bytes);
    EXPECT_EQ(g.status, c.status) << c.what;
    EXPECT_EQ(g.type, ' ') << c.what;
    EXPECT_EQ(g.seq, -1) << c.what << ": a normal packet's number is not to be trusted";
    EXPECT_NE(ScreenRow(7).find(" VIRHE!"), std::string::npos) << c.what << ": " << ScreenRow(7);
  }
}

TEST_F(PacketReaderTest, AMarkInsideRestartsThePacketThere) {
  // Eight bytes are the mark, LEN, sequence, type and the first four data characters, so the next
  // mark arrives where data is still due.
  std::string cut = Packet('D', 3, "0123456789").substr(0, 8);
  Got g = Read(cut + Packet('D', 4, "xyz"));
  EXPECT_EQ(g.status, KermitStatus::kOk);
  EXPECT_EQ(g.seq, 4);
  EXPECT_EQ(g.data, "xyz");
  EXPECT_EQ(ScreenRow(7), "d UUSIKSI! d");
}

TEST_F(PacketReaderTest, ExtendedPacketsAndChecksOnceAgreed) {
  kermitParams.longPackets = true;
  kermitParams.theirLongMax = kOurLongMax;
  // Leaves room for the longest check, three characters, so the same data fits with all three
  // check types.
  std::string data(kOurLongMax - 3, 'q');
  for (size_t i = 0; i < data.size(); i += 7) data[i] = char('!' + i % 90);
  for (uint8_t check : {uint8_t(1), uint8_t(2), uint8_t(3)}) {
    kermitParams.blockCheck = check;
    static uint8_t packet[kKermitMaxWire];
    // The pointer and the length are arguments of one constructor: BuildPacket has filled the
    // buffer by the time the string copies from it.
    std::string bytes(reinterpret_cast<char*>(packet),
                      BuildPacket('D', 9, KermitData(data), packet));
    Got g = Read(bytes);
    EXPECT_EQ(g.status, KermitStatus::kOk) << int(check);
    EXPECT_EQ(g.data, data) << int(check);
    // A damaged header check, or a data byte, and the packet is bad; past a header check
    // that held, its number still counts.
    for (size_t at : {size_t(6), bytes.size() / 2}) {
      std::string damaged = bytes;
      damaged[at] ^= 2;
      g = Read(damaged);
      EXPECT_EQ(g.status, KermitStatus::kBadCheck) << int(check) << " at " << at;
      EXPECT_EQ(g.seq, at == 6 ? -1 : 9) << int(check) << " at " << at;
    }
  }
  // A LEN of DEL is a normal packet of 95 (C-Kermit's answer to a peer without MAXLX).
  kermitParams.blockCheck = 1;
  // DEL is 127 - 32 = 95: sequence, type, 92 data characters and one check. The packet is put
  // together by hand, with the sum taken from LEN to the end of the data and without the mark.
  std::string body = "\x7f" + std::string(1, char(32 + 4)) + "D" + std::string(92, 'z');
  uint16_t sum = 0;
  for (unsigned char c : body) sum = uint16_t(sum + c);
  Got g = Read("\x01" + body + char(KermitCheck(sum) + 32) + "\r");
  EXPECT_EQ(g.status, KermitStatus::kOk);
  EXPECT_EQ(g.data, std::string(92, 'z'));
}

TEST_F(PacketReaderTest, ErrorTextGoesToRows23And24) {
  ShowKermitError(ShortStr("File not found"));
  EXPECT_EQ(ScreenRow(23), "VIRHE:");
  EXPECT_EQ(ScreenRow(24), "File not found");
  // The column comes first here: the first character of row 24 has the bright attribute.
  EXPECT_EQ(ScreenAttr(1, 24), uiAttributes.attrBright);
}

}  // namespace
