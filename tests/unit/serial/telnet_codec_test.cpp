// The telnet codec by itself: replies only on a change of state, data split anywhere.
#include <gtest/gtest.h>

#include "serial/port/telnet.h"

using namespace telnet;

namespace {

std::string Iac(uint8_t verb, uint8_t option) { return {char(IAC), char(verb), char(option)}; }

// Decode writes the data over its input and returns the length kept; raw is a copy, so the
// caller's bytes stay as they were.
std::string DecodeAll(TelnetCodec& codec, std::string raw, std::string& replies) {
  size_t n = codec.Decode(reinterpret_cast<uint8_t*>(raw.data()), raw.size(), replies);
  return raw.substr(0, n);
}

TEST(TelnetCodec, RepeatedRequestsAreNotAnsweredAgain) {
  TelnetCodec codec;
  std::string replies;
  DecodeAll(codec, Iac(WILL, kEcho) + Iac(WILL, kEcho) + Iac(WONT, kEcho) + Iac(WONT, kEcho),
            replies);
  EXPECT_EQ(replies, Iac(DO, kEcho) + Iac(DONT, kEcho));
}

// Of the 19 bytes, five are data: the doubled FF gives one FF, and the subnegotiation runs on past
// its own doubled FF to FF F0.
TEST(TelnetCodec, SequencesSplitAcrossReadsDecodeTheSame) {
  std::string raw =
      "ab" + Iac(DO, 24) + "\xFF\xFF" + "\xFF\xFA\x18\x01\xFF\xFF\xFF\xF0" + "c\xFF\xF1" + "d";
  for (size_t cut = 0; cut <= raw.size(); ++cut) {
    // A new codec for each cut, so only the first half's state reaches the second.
    TelnetCodec codec;
    std::string replies;
    std::string data = DecodeAll(codec, raw.substr(0, cut), replies);
    data += DecodeAll(codec, raw.substr(cut), replies);
    EXPECT_EQ(data,
              "ab\xFF"
              "cd")
        << cut;
    EXPECT_EQ(replies, Iac(WONT, 24)) << cut;
  }
}

}  // namespace
