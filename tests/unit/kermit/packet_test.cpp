// The packet layer's pure parts: building, checking, Send-Init, encoding and decoding.
#include "kermit/packet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tests single steps of the packet layer without a line: packets are built into a buffer,
// Send-Inits parsed into kermitParams, and file bytes encoded and decoded again. The fixture
// restores that global before each test, and Quoting, Encode and Decode wrap the calls the coding
// tests share. Negotiation tests call MakeSendInitFor before ParseSendInit, as the result depends
// on both sides, and SettleSendParams where the sending side's final choice matters.
std::string Str(const KermitData& s) { return s.str(); }

// A decoding table that changes nothing, so a test sees the effect of the prefixes alone. A test
// of the translation overwrites single entries.
struct Identity {
  uint8_t t[256];
  Identity() {
    for (int i = 0; i < 256; i++) t[i] = uint8_t(i);
  }
};

class PacketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kermitParams = KermitParams{};
    KermitInitParams();
    kermitParams.theirMaxLength = 94;
  }
  // Sets the outcome of a negotiation directly, so the coding tests need no Send-Inits.
  void Quoting(bool on) {
    kermitParams.eighthBitQuoting = on;
    kermitParams.eighthBitPrefix = '&';
  }
  std::string Encode(std::initializer_list<uint8_t> bytes) {
    KermitData d;
    // Byte by byte, so runs are not gathered here and no repeat counts appear.
    for (uint8_t b : bytes) EncodeFileByte(b, d);
    return Str(d);
  }
  std::string Decode(std::string field) {
    Identity id;
    std::string out;
    DecodeDataBytes(KermitData(field), id.t, out);
    return out;
  }
};

TEST_F(PacketTest, BuildsPacketsWithTheSingleCharacterCheck) {
  // Packets as C-Kermit 10.0 sent them.
  struct Case {
    char type;
    int seq;
    std::string data;
    // LEN is 32 plus the count of sequence, type, data and check: "/test.txt" gives 2 + 9 + 1 =
    // 12, a ",". For the empty N packet the sum is 35 + 32 + 78 = 145; adding its top two bits (2)
    // and keeping six bits gives 19, sent as "3". Wires whose LEN is a digit are split so that it
    // does not join \x01.
    std::string wire;
  } cases[] = {
      {'Y', 0, "~/ @-#Y1~^>J)0___O\"U1@",
       "\x01"
       "9 Y~/ @-#Y1~^>J)0___O\"U1@L\r"},
      {'Y', 1, "/test.txt", "\x01,!Y/test.txtC\r"},
      {'E', 0, "File not found",
       "\x01"
       "1 EFile not found&\r"},
      {'Y', 2, "", "\x01#\"Y@\r"},
      {'Y', 3, "", "\x01##YA\r"},
      {'N', 0, "", "\x01# N3\r"},
      {'Y', 0, "", "\x01# Y>\r"},
  };
  for (const auto& c : cases) {
    uint8_t out[kKermitMaxPacket + 3];
    size_t n = BuildPacket(c.type, c.seq, ShortStr(c.data), out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.wire) << c.type << c.seq;
  }
}

TEST_F(PacketTest, SequenceNumbersWrapAndOverlongDataIsCut) {
  uint8_t out[kKermitMaxPacket + 3];
  // Numbers are taken modulo 64: 69 goes out as 5.
  BuildPacket('D', 64 + 5, ShortStr(""), out);
  EXPECT_EQ(out[2], 32 + 5);
  size_t n = BuildPacket('R', 0, ShortStr(std::string(200, 'A')), out);
  // LEN counts what follows it up to the check, so the mark, LEN itself and the CR make the three
  // bytes more. This is also exactly the size of the buffer, which is why the data has to be cut.
  EXPECT_EQ(n, size_t(kKermitMaxPacket + 3));
  EXPECT_EQ(out[1], 32 + kKermitMaxPacket);
}

TEST_F(PacketTest, SendInitIsSevenCharactersWithQbinByDataBits) {
  kermitFast = false;
  ShortStr d;
  // The fields are 94 characters, 10 seconds, no padding, a NUL as pad character, CR and "#". With
  // 7 data bits we ask for "&" as 8th-bit prefix, with 8 we only say "Y", that we are willing.
  MakeSendInitFor(7, d);
  EXPECT_EQ(Str(d), "~* @-#&");
  MakeSendInitFor(8, d);
  EXPECT_EQ(Str(d), "~* @-#Y");
  // The fast mode adds CRC, "~" repeats, long packets, windows and attributes, 31 packets
  // a window and extended packets of 9023 bytes.
  kermitFast = true;
  MakeSendInitFor(8, d);
  EXPECT_EQ(Str(d), "~* @-#Y3~.?~}");
}

TEST_F(PacketTest, ParseSendInitTakesTheFirstSevenOfALongAnswer) {
  // C-Kermit 10.0's answer to our Send-Init.
  ShortStr ours;
  MakeSendInitFor(8, ours);
  ParseSendInit(ShortStr("~/ @-#Y1~^>J)0___O\"U1@"));
  EXPECT_EQ(kermitParams.theirMaxLength, 94);
  EXPECT_EQ(kermitParams.theirTime, 15);
  EXPECT_EQ(kermitParams.theirPadCount, 0);
  // The pad character is sent with bit 64 flipped, so "@" means 0, while the numbers have 32
  // added: "/" is 15 and "-" is 13.
  EXPECT_EQ(kermitParams.theirPadChar, 0);
  EXPECT_EQ(kermitParams.theirEol, 13);
  EXPECT_EQ(kermitParams.theirQuote, '#');
  EXPECT_FALSE(kermitParams.eighthBitQuoting);
  // The prefix field holds "#" while 8th-bit prefixing is off, so it alone does not tell whether
  // prefixing is in use.
  EXPECT_EQ(kermitParams.eighthBitPrefix, '#');
}

TEST_F(PacketTest, QbinNegotiation) {
  struct Case {
    int ourDataBits;
    std::string theirs;
    // The setting before the parse. It shows in the last two rows only, where the answer has no
    // QBIN; in the others it is the opposite of the expected result, so the parse must have
    // changed it.
    bool before;
    bool quoting;
    uint8_t prefix;
  } cases[] = {
      {7, "~/ @-#Y", false, true, '&'},  // "Y" agrees to our "&"
      {8, "~/ @-#Y", true, false, '#'},  // both only willing: off
      {7, "~/ @-#N", true, false, '#'},  // refused
      {8, "~/ @-#&", false, true, '&'},  // the partner asks, we agreed
      {8, "~/ @-#~", false, true, '~'},  // another prefix named
      {7, "~/ @-#", true, true, '&'},    // no QBIN: the previous setting stays
      {7, "~/ @-#", false, false, '&'},
  };
  for (const auto& c : cases) {
    ShortStr ours;
    MakeSendInitFor(c.ourDataBits, ours);
    kermitParams.eighthBitQuoting = c.before;
    ParseSendInit(ShortStr(c.theirs));
    EXPECT_EQ(kermitParams.eighthBitQuoting, c.quoting) << c.ourDataBits << " " << c.theirs;
    EXPECT_EQ(kermitParams.eighthBitPrefix, c.prefix) << c.ourDataBits << " " << c.theirs;
  }
}

TEST_F(PacketTest, AShortSendInitKeepsStartValuesForMissingFields) {
  kermitParams.theirQuote = '#';
  ParseSendInit(ShortStr("H*"));
  EXPECT_EQ(kermitParams.theirMaxLength, 40);
  EXPECT_EQ(kermitParams.theirEol, 13);
  EXPECT_EQ(kermitParams.theirQuote, '#');
  // "H" was 72 - 32 = 40. An empty Send-Init keeps that 40 from the parse before and does not go
  // back to a start value.
  ParseSendInit(ShortStr(""));
  EXPECT_EQ(kermitParams.theirMaxLength, 40);
}

// The partner's QCTL is what we put before control characters in data we send. ParseSendInit takes
// the fields, and SettleSendParams then replaces a quote or line end that would make our data
// ambiguous.
TEST_F(PacketTest, TheSendingSideRefusesAQctlThatCannotPrefixOurData) {
  struct Case {
    const char* theirs;
    uint8_t quote, eol;
  } cases[] = {
      {"~/ @-!", '!', 13},     // a valid other prefix stays
      {"~/ @ #", '#', 13},     // EOL 0 becomes CR
      {"~/ @-\x0d", '#', 13},  // a CR would end the packet
      {"~/ @-A", '#', 13},     // "#A" would read as ^A
      {"~/ @-?", '#', 13},     // "#?" would read as DEL
      {"~/ @-\xa3", '#', 13},  // not a 7-bit character
      {"~/ @-&~", '#', 13},    // collides with our 8th-bit "&"
      {"~/ @-&N", '&', 13},    // no 8th-bit prefixing: "&" is free
  };
  for (const auto& c : cases) {
    // Each row starts with prefixing off, so that only its own QBIN can turn it on.
    kermitParams.eighthBitQuoting = false;
    ParseSendInit(ShortStr(c.theirs));
    SettleSendParams();
    EXPECT_EQ(kermitParams.theirQuote, c.quote) << c.theirs;
    EXPECT_EQ(kermitParams.theirEol, c.eol) << c.theirs;
  }
  // One file byte then adds at most three characters: "&" of 0xA6 is "&#&", not "&&&&".
  ParseSendInit(ShortStr("~/ @-&~"));
  SettleSendParams();
  Quoting(true);
  EXPECT_EQ(Encode({0xA6}), "&#&");
}

TEST_F(PacketTest, EncodingWithEighthBitPrefixing) {
  Quoting(true);
  EXPECT_EQ(Encode({0xC1}), "&A");
  // The high bit is taken off first and announced by "&"; the 0x01 left is a control character and
  // becomes "#A". What is left of 0xA6 and 0xA3 is a prefix character itself and so needs "#" too.
  EXPECT_EQ(Encode({0x81}), "&#A");
  EXPECT_EQ(Encode({0xFF}), "&\x7F");
  EXPECT_EQ(Encode({0xA6}), "&#&");
  EXPECT_EQ(Encode({0x26}), "#&");
  EXPECT_EQ(Encode({0xA3}), "&##");
  EXPECT_EQ(Encode({'A', 13, 10}), "A#M#J");
  // Always "&", whatever prefix the partner named.
  kermitParams.eighthBitPrefix = '~';
  EXPECT_EQ(Encode({0xC1}), "&A");
}

TEST_F(PacketTest, EncodingWithoutEighthBitPrefixing) {
  Quoting(false);
  // With an 8-bit line the high bit stays in place: 0x81 with bit 64 flipped is 0xC1. 0xA3 is
  // quoted although it is not "#", because its low seven bits are.
  EXPECT_EQ(Encode({0x81}), "#\xC1");
  EXPECT_EQ(Encode({0x23}), "##");
  EXPECT_EQ(Encode({0x7F}), "#?");
  EXPECT_EQ(Encode({0x26}), "&");
  EXPECT_EQ(Encode({0xA3}), "#\xA3");
  EXPECT_EQ(Encode({0x00, 0x1B}), "#@#[");
  // Once "!" is the quote, "#" is plain data and "!" has to be doubled.
  kermitParams.theirQuote = '!';
  EXPECT_EQ(Encode({'!', '#', 1}), "!!#!A");
}

TEST_F(PacketTest, EveryByteRoundTripsInBothModes) {
  for (bool quoting : {false, true}) {
    Quoting(quoting);
    std::string all;
    for (int b = 0; b < 256; b++) all += Encode({uint8_t(b)});
    if (quoting) {
      // With prefixing on, no encoded character may need the eighth bit, whatever the file byte
      // was.
      for (char ch : all) EXPECT_LT(uint8_t(ch), 0x80) << "7-bit line";
    }
    std::string got;
    for (int b = 0; b < 256; b++) got += Decode(Encode({uint8_t(b)}));
    ASSERT_EQ(got.size(), 256u) << quoting;
    // The cast is needed where char is signed: bytes from 128 up would otherwise compare as
    // negative numbers.
    for (int b = 0; b < 256; b++) EXPECT_EQ(uint8_t(got[b]), b) << quoting;
  }
}

TEST_F(PacketTest, DecodingTakesUnprefixedControlsAsData) {
  Quoting(false);
  // The state after a negotiation without 8th-bit prefixing, where both prefixes are "#": "#M"
  // must still decode to CR.
  kermitParams.eighthBitPrefix = '#';
  EXPECT_EQ(Decode("a\x1b\x07\x08\tb#M#J"), "a\x1b\x07\x08\tb\r\n");
}

TEST_F(PacketTest, DecodingGoesThroughTheTable) {
  Identity t;
  t.t['['] = 0x8E;
  t.t['{'] = 0x84;
  std::string out;
  // The table is applied to ordinary data characters too, and "a" passes because its entry was
  // left alone. The expected string is split because "a" is a hex digit and would join \x8E.
  DecodeDataBytes(KermitData("[a{"), t.t, out);
  EXPECT_EQ(out,
            "\x8E"
            "a\x84");
}

TEST_F(PacketTest, APrefixAtTheEndOfTheFieldStandsForItself) {
  Quoting(true);
  EXPECT_EQ(Decode("ab#"), "ab#");
  EXPECT_EQ(Decode("ab&"), "ab&");
  // The "&" has a follower and counts as a prefix; the "#" has none and is taken as data, so the
  // result is 0x23 with the high bit set, 0xA3.
  EXPECT_EQ(Decode("ab&#"), "ab\xA3");
}

TEST_F(PacketTest, DataFieldLimitFollowsMaxlWithinWhatAPacketCanCarry) {
  struct Case {
    // Eight less than the partner's length: 94 gives 86 and 30 gives 22. 0 gives what a length of
    // 80 would, 72. Tiny and negative lengths stop at 2, and 200 gives no more than 94 does.
    int maxl, limit;
  } cases[] = {{94, 86}, {30, 22}, {0, 72}, {3, 2}, {-20, 2}, {200, 86}};
  for (const auto& c : cases) {
    kermitParams.theirMaxLength = int16_t(c.maxl);
    EXPECT_EQ(DataFieldLimit(), c.limit) << c.maxl;
  }
}

}  // namespace
