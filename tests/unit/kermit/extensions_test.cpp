// The protocol's extensions in the packet layer's pure parts: what the Send-Inits agree,
// the block checks, extended packets, repeat counts and attribute packets, against bytes
// captured from C-Kermit and G-Kermit.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "kermit/attributes.h"
#include "kermit/packet.h"
#include "kermit/progress.h"

namespace {

// Checks packet building, negotiation, encoding, attributes and the progress row against fixed
// expected strings. The Send-Init, packet and repeat count tests work through the global
// kermitParams: the fixture gives it start values, Agree plays one Send-Init exchange into it, and
// the calls that follow obey what stands there. Tests that skip Agree write the parameters they
// need directly. Table rows share these globals, so the Send-Init loops start them afresh for each
// row. The attribute and progress tests pass their input as arguments instead.
std::string Wire(char type, int seq, const std::string& data) {
  uint8_t out[kKermitMaxWire];
  size_t n = BuildPacket(type, seq, KermitData(data), out);
  return std::string(reinterpret_cast<char*>(out), n);
}

class ExtensionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kermitFast = true;
    kermitParams = KermitParams{};
    KermitInitParams();
    kermitParams.theirMaxLength = 94;
  }
  // kermitFast is a global that outlives the fixture, and the classic-mode test clears it. Without
  // this a later test in the same program could start in classic mode.
  void TearDown() override { kermitFast = true; }
  // Agreed on our Send-Init and the partner's acknowledgement, then in force.
  void Agree(const std::string& theirAnswer) {
    ShortStr ours;
    // Called for the state it leaves as well as its text, which is dropped here: how an answer is
    // read depends on what we offered, so this has to come before ParseSendInit.
    MakeSendInitFor(8, ours);
    ParseSendInit(ShortStr(theirAnswer));
    SettleSendParams();
    StartAgreedBlockCheck();
  }
};

// Each character after the first six is read by position. In C-Kermit's answer "Y" is the 8th-bit
// field, "3" the block check, "~" the repeat prefix, "^" the abilities, ">" the window (62 - 32 =
// 30) and "J)" the long length.
TEST_F(ExtensionsTest, WhatTheSendInitsAgree) {
  struct Case {
    const char* what;
    std::string theirs;
    bool extended;
    int check;
    // 0 means that no repeat counts are used; the row with a space in this place gets it.
    uint8_t repeat;
    bool longPackets;
    // MAXLX is two base-95 digits, each sent with 32 added: "J)" is 42 * 95 + 9 = 3999 and "J*" is
    // 4000. A window of 1 is what a peer without the window ability gets.
    int longMax, window;
    // From the ability bits: "^" is 62 and has the 8 bit, "V" is 54 and lacks it, with the other
    // bits the same.
    bool attributes;
    // The partner's TIME in milliseconds: "/" is 47 - 32 = 15 seconds, "'" is 7. It stays 0 for a
    // classic partner, even though "*" in those rows names 10 seconds.
    int timeOutMs;
  } cases[] = {
      {"C-Kermit's answer", "~/ @-#Y3~^>J)0___N\"U1@", true, 3, '~', true, 3999, 30, true, 15000},
      {"C-Kermit, window 31 and 9000", "~/ @-#Y3~^?~e0___N\"U1@", true, 3, '~', true, 8999, 31,
       true, 15000},
      {"C-Kermit, no repeat counts", "~/ @-#Y3 ^>J)0___N\"U1@", true, 3, 0, true, 3999, 30, true,
       15000},
      {"C-Kermit, no attributes", "~/ @-#Y3~V>J)0___N\"U1@", true, 3, '~', true, 3999, 30, false,
       15000},
      {"G-Kermit: no windows", "~' @-#Y3~*!J*0+++J\"U1@", true, 3, '~', true, 4000, 1, true, 7000},
      {"G-Kermit -e 94: the long bit without MAXLX", "~' @-#Y3~*!,", true, 3, '~', false, 0, 1,
       true, 7000},
      {"G-Kermit has no type 2 and says 1", "~' @-#Y1~*!J*0+++J\"U1@", true, 1, '~', true, 4000, 1,
       true, 7000},
      {"a window above 31 is 31", "~/ @-#Y3~.`J)", true, 3, '~', true, 3999, 31, true, 15000},
      {"a continued CAPAS moves WINDO", "~/ @-#Y3~/ %J)", true, 3, '~', true, 3999, 5, true, 15000},
      // A peer that stops before CAPAS gets the classic subset, CHKT and REPT or not.
      {"9 characters", "~* @-#Y3~", false, 1, 0, false, 0, 1, false, 0},
      {"7 characters", "~* @-#Y", false, 1, 0, false, 0, 1, false, 0},
      {"6 characters", "~* @-#", false, 1, 0, false, 0, 1, false, 0},
  };
  for (const auto& c : cases) {
    // A Send-Init that stops early can leave fields as they were, so a row must not start from
    // what the row before agreed.
    KermitInitParams();
    Agree(c.theirs);
    const KermitParams& p = kermitParams;
    EXPECT_EQ(p.extended, c.extended) << c.what;
    EXPECT_EQ(p.blockCheck, c.check) << c.what;
    EXPECT_EQ(p.repeatPrefix, c.repeat) << c.what;
    EXPECT_EQ(p.longPackets, c.longPackets) << c.what;
    EXPECT_EQ(p.theirLongMax, c.longMax) << c.what;
    EXPECT_EQ(p.window, c.window) << c.what;
    EXPECT_EQ(p.attributes, c.attributes) << c.what;
    EXPECT_EQ(p.timeOutMs, c.timeOutMs) << c.what;
  }
}

TEST_F(ExtensionsTest, TheClassicModeAgreesNothing) {
  // Must be set before Agree, because MakeSendInitFor makes its offer by it. The answer is the one
  // that agrees everything in the table above, so only our own side makes the difference.
  kermitFast = false;
  Agree("~/ @-#Y3~^>J)0___N\"U1@");
  EXPECT_FALSE(kermitParams.extended);
  EXPECT_EQ(kermitParams.blockCheck, 1);
  EXPECT_EQ(kermitParams.window, 1);
  EXPECT_EQ(kermitParams.timeOutMs, 0);
}

TEST_F(ExtensionsTest, OurAnswerToAPartnersSendInit) {
  struct Case {
    // In the long answers "." is 14, the ability bits 2 + 4 + 8 for long packets, windows and
    // attributes; "?" is a window of 31 and "~}" is 94 * 95 + 93 = 9023.
    std::string theirs, answer;
    int check;
  } cases[] = {
      // Its block check where we have it, our own abilities beside it.
      {"~/ @-#Y3~^>J)0___N\"U1@", "~* @-#Y3~.?~}", 3},
      {"~/ @-#Y2~^>J)0___N\"U1@", "~* @-#Y2~.?~}", 2},
      {"~/ @-#Y1~^>J)0___N\"U1@", "~* @-#Y1~.?~}", 1},
      {"~/ @-#Y9~^>J)0___N\"U1@", "~* @-#Y1~.?~}", 1},
      // A classic partner gets the classic seven characters.
      {"~/ @-#Y3~", "~* @-#Y", 1},
      {"~/ @-#Y", "~* @-#Y", 1},
  };
  for (const auto& c : cases) {
    KermitInitParams();
    ParsePartnerSendInitFor(8, ShortStr(c.theirs));
    ShortStr answer;
    MakeSendInitAnswer(answer);
    EXPECT_EQ(answer.str(), c.answer) << c.theirs;
    // The agreed check is put in force only after the answer has been made, and blockCheck is
    // compared after this call, not before.
    StartAgreedBlockCheck();
    EXPECT_EQ(kermitParams.blockCheck, c.check) << c.theirs;
  }
}

TEST_F(ExtensionsTest, BlockChecksAsC_KermitSentThem) {
  BlockCheckSum crc;
  crc.Add(reinterpret_cast<const uint8_t*>("123456789"), 9);
  // 0x2189 is the well-known check value of Kermit's CRC-16 for the digits 1 to 9, so the
  // polynomial, bit order and start value are tested apart from any packet.
  EXPECT_EQ(crc.crc, 0x2189);
  struct Case {
    int check;
    char type;
    int seq;
    // LEN counts sequence, type, data and check: 2 + 7 + 3 = 12 gives "," with the CRC, and 11
    // gives "+" with type 2. There the sum is 640 = 10 * 64 + 0, sent as "* ". The last wire is
    // split after \x01 because the "9" would be read as part of the hex escape.
    std::string data, wire;
  } cases[] = {
      {3, 'F', 1, "REP.BIN", "\x01,!FREP.BIN#D?\r"},
      {2, 'F', 1, "REP.BIN", "\x01+!FREP.BIN* \r"},
      {3, 'Y', 2, "", "\x01%\"Y.5!\r"},
      {3, 'N', 5, "", "\x01%%N,QW\r"},
      // A Send-Init keeps the single-character check.
      {3, 'S', 0, "~/ @-#Y3~^>J)0___N\"U1@",
       "\x01"
       "9 S~/ @-#Y3~^>J)0___N\"U1@G\r"},
  };
  for (const auto& c : cases) {
    kermitParams.blockCheck = uint8_t(c.check);
    EXPECT_EQ(Wire(c.type, c.seq, c.data), c.wire) << c.check << c.type;
  }
}

TEST_F(ExtensionsTest, ExtendedPacketsPastANormalPacketsLength) {
  Agree("~/ @-#Y3~^>$1");  // MAXLX 4 * 95 + 17 = 397
  const std::string data(394, 'x');
  // The header is the mark, LEN 0 (a space) to announce an extended packet, sequence, type, two
  // base-95 digits of LENX and a header check. LENX 397 is 4 * 95 + 17, so "$1"; the five
  // characters from LEN on sum to 220, which folds to 31 and is sent as "?".
  const std::string wire = Wire('D', 3, data);
  // The header C-Kermit sent for LENX 397 (394 data bytes and a 3-character check).
  EXPECT_EQ(wire.substr(0, 7), std::string("\x01\x20\x23\x44\x24\x31\x3F"));
  // The header, the data, the CRC and the closing CR, which LENX does not count.
  EXPECT_EQ(wire.size(), 7 + 394 + 3 + 1u);
  EXPECT_EQ(DataFieldRoom(), 397 - 3);
  // What fits a normal packet goes as one.
  EXPECT_EQ(Wire('D', 3, std::string(80, 'x'))[1], 32 + 2 + 80 + 3);
}

TEST_F(ExtensionsTest, RepeatCountsAsC_KermitEncodedThem) {
  kermitParams.eighthBitQuoting = true;
  kermitParams.eighthBitPrefix = '&';
  kermitParams.repeatPrefix = '~';
  struct Case {
    // A count is sent as 32 + n: ten "A" give "*". Runs of two stay as they are, and 94 is the
    // most one count character holds. In "~&##" the "&" is the count 6 and not an 8th-bit prefix.
    std::string bytes, encoded;
  } cases[] = {
      {std::string(10, 'A'), "~*A"},
      {std::string(4, '\x01'), "~$#A"},
      {std::string(5, '\xE1'), "~%&a"},
      {std::string(6, '#'), "~&##"},
      {std::string(3, '~'), "~##~"},
      {"&&", "#&#&"},
      {"\x81", "&#A"},
      {"\xA3", "&##"},
      {"\xA6", "&#&"},
      {"\xFE", "&#~"},
      {"BB", "BB"},
      {"CCC", "~#C"},
      {"\n\n", "#J#J"},
      {std::string(94, 'x'), "~~x"},
  };
  uint8_t identity[256];
  for (int i = 0; i < 256; i++) identity[i] = uint8_t(i);
  for (const auto& c : cases) {
    KermitData field;
    // Only the first byte and the length are passed, so every row has to be a run of one single
    // byte.
    EncodeFileRun(uint8_t(c.bytes[0]), int(c.bytes.size()), field);
    EXPECT_EQ(field.str(), c.encoded) << c.encoded;
    std::string back;
    DecodeDataBytes(field, identity, back);
    EXPECT_EQ(back, c.bytes) << c.encoded;
  }
  // The whole captured packet's data decodes to the runs it was made of.
  std::string out;
  DecodeDataBytes(KermitData("~*A~$#A~%&a~&##~##~#&#&&#A&##&#&&#~BB~#C#J#J~~x~&x"), identity, out);
  // The hundred "x" came as two counts, 94 and 6 ("~~x~&x"). The literal is broken after \xFE
  // because "B" is a hex digit and would join the escape.
  EXPECT_EQ(out, std::string(10, 'A') + std::string(4, '\x01') + std::string(5, '\xE1') +
                     std::string(6, '#') +
                     "~~~&&\x81\xA3\xA6\xFE"
                     "BBCCC\n\n" +
                     std::string(100, 'x'));
}

TEST_F(ExtensionsTest, WithoutRepeatCountsATildeIsData) {
  std::string out;
  uint8_t identity[256];
  for (int i = 0; i < 256; i++) identity[i] = uint8_t(i);
  DecodeDataBytes(KermitData("~*A"), identity, out);
  EXPECT_EQ(out, "~*A");
  KermitData field;
  EncodeFileRun('x', 5, field);
  EXPECT_EQ(field.str(), "xxxxx");
}

TEST_F(ExtensionsTest, AttributePackets) {
  // C-Kermit sending a 20000-byte binary file, and G-Kermit's shorter one.
  FileAttributes a;
  // Each attribute is a tag, a length sent as 32 + n, and the value: "1%20000" is tag "1" with 5
  // characters. The exact size wins over the "!" attribute's 20 K, which would be 20480.
  ParseAttributes(KermitData(".\"U1\"\"B8#120270103 10:59:34!\"201%20000,#644-!3@ "), a);
  EXPECT_EQ(a.size, 20000);
  std::tm tm{};
  tm.tm_year = 127;
  tm.tm_mon = 0;
  tm.tm_mday = 3;
  tm.tm_hour = 10;
  tm.tm_min = 59;
  tm.tm_sec = 34;
  // Lets mktime find out whether summer time applies; the date in the packet is taken as local
  // time.
  tm.tm_isdst = -1;
  EXPECT_EQ(a.unixTime, int64_t(std::mktime(&tm)));
  // The same struct is used again on purpose: a packet without a date must reset unixTime to -1,
  // not keep the last one.
  ParseAttributes(KermitData("\"\"B81%20000"), a);
  EXPECT_EQ(a.size, 20000);
  EXPECT_EQ(a.unixTime, -1);
  ParseAttributes(KermitData("!!1"), a);  // only the size in K
  EXPECT_EQ(a.size, 1024);
  ParseAttributes(KermitData("1~12"), a);  // a length past the end: nothing taken
  EXPECT_EQ(a.size, -1);
  ParseAttributes(KermitData("#(99999999"), a);  // not a date
  EXPECT_EQ(a.unixTime, -1);
  // Ours, read back.
  KermitData ours;
  // Assigned inside the call so that the time read back can be compared below. 20000 bytes go out
  // as 20 K beside the exact size.
  MakeAttributes(20000, a.unixTime = int64_t(std::mktime(&tm)), false, ours);
  EXPECT_EQ(ours.str(), "\"\"B8#120270103 10:59:34!\"201%20000");
  FileAttributes back;
  ParseAttributes(ours, back);
  EXPECT_EQ(back.size, 20000);
  EXPECT_EQ(back.unixTime, a.unixTime);
  // A time of -1 leaves the date out, and the text flag turns "B8" into "A".
  MakeAttributes(0, -1, true, ours);
  EXPECT_EQ(ours.str(), "\"!A!!01!0");
}

TEST_F(ExtensionsTest, TheProgressRow) {
  struct Case {
    uint64_t bytes;
    // -1 is an unknown size, which leaves out percentage and time left. A size of 0 counts as 100
    // %.
    int64_t size;
    // Gives the rate and from it the time left: 3840 bytes in 2 seconds are 1920 a second, and the
    // other 1916160 take 998 seconds, 16:38.
    double seconds;
    std::string text;
  } cases[] = {
      {1048576, 4194304, 1.0, " 1048576 / 4194304 tavua   25 %   1024 kt/s   j\x84ljell\x84 0:03"},
      {0, 0, 0.0, " 0 / 0 tavua   100 %   0 t/s   j\x84ljell\x84 0:00"},
      {3840, 1920000, 2.0, " 3840 / 1920000 tavua   0 %   1920 t/s   j\x84ljell\x84 16:38"},
      {4194304, -1, 0.1, " 4194304 tavua   40.0 Mt/s"},
      {100, 7200 * 100 + 100, 1.0, " 100 / 720100 tavua   0 %   100 t/s   j\x84ljell\x84 2:00:00"},
  };
  for (const auto& c : cases) {
    ShortStr text;
    TransferProgressText(c.bytes, c.size, c.seconds, text);
    EXPECT_EQ(text.str(), c.text);
  }
}

}  // namespace
