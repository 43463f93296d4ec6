#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"

namespace {
// Feeds bytes at time 0 (one burst, as a terminal sends a sequence), then lets the ESC
// wait pass; returns the key words.
std::vector<uint16_t> Decode(const std::string& bytes, bool utf8 = true) {
  KeyDecoder d;
  d.utf8 = utf8;
  for (unsigned char c : bytes) d.Feed(c, 1000);
  d.Expire(1000 + KeyDecoder::kEscWaitMs);
  std::vector<uint16_t> keys;
  while (d.HasKey()) keys.push_back(d.TakeKey());
  return keys;
}
}  // namespace

TEST(KeyDecoder, SequencesOfTheUsualTerminalsBecomeBiosWords) {
  struct Case {
    const char* bytes;
    uint16_t key;
  } cases[] = {
      {"\x1b[A", kKeyUp},          {"\x1bOB", kKeyDown},        {"\x1b[C", kKeyRight},
      {"\x1b[D", kKeyLeft},        {"\x1b[H", kKeyHome},        {"\x1b[F", kKeyEnd},
      {"\x1b[1~", kKeyHome},       {"\x1b[4~", kKeyEnd},        {"\x1b[7~", kKeyHome},
      {"\x1b[8~", kKeyEnd},        {"\x1bOH", kKeyHome},        {"\x1b[2~", kKeyIns},
      {"\x1b[3~", kKeyDel},        {"\x1b[5~", kKeyPgUp},       {"\x1b[6~", kKeyPgDn},
      {"\x1b[1;5H", kKeyCtrlHome}, {"\x1b[1;5F", kKeyCtrlEnd},  {"\x1b[5;5~", kKeyCtrlPgUp},
      {"\x1b[6;5~", kKeyCtrlPgDn}, {"\x1b[1;5D", kKeyCtrlLeft}, {"\x1b[1;5C", kKeyCtrlRight},
      {"\x1b[1;5A", kKeyCtrlUp},   {"\x1b[1;5B", kKeyCtrlDown}, {"\x1b[3;5~", kKeyCtrlDel},
      {"\x1bOd", kKeyCtrlLeft},    {"\x1b[5^", kKeyCtrlPgUp},   {"\x1b[8^", kKeyCtrlEnd},
      {"\x1b[1;3D", 0x9B00},       {"\x1b\x1b[D", 0x9B00},      {"\x1bOP", 0x3B00},
      {"\x1bOS", 0x3E00},          {"\x1b[11~", 0x3B00},        {"\x1b[15~", 0x3F00},
      {"\x1b[17~", 0x4000},        {"\x1b[21~", 0x4400},        {"\x1b[23~", 0x8500},
      {"\x1b[24~", 0x8600},        {"\x1b[[A", 0x3B00},         {"\x1b[[E", 0x3F00},
      {"\x1b[1;2P", 0x5400},       {"\x1b[15;5~", 0x6200},      {"\x1b[Z", kKeyShiftTab},
  };
  for (auto& c : cases) {
    auto keys = Decode(c.bytes);
    ASSERT_EQ(keys.size(), 1u) << c.bytes + 1;
    EXPECT_EQ(keys[0], c.key) << c.bytes + 1;
  }
}

TEST(KeyDecoder, EscPrefixAndMetaBitGiveAlt) {
  struct Case {
    std::string bytes;
    bool utf8;
    std::vector<uint16_t> keys;
  } cases[] = {
      {"\x1bx", true, {kKeyAltX}},
      {"\x1bX", true, {kKeyAltX}},
      {"\x1bz", true, {kKeyAltZ}},
      {"\x1bq", true, {kKeyAltQ}},
      {"\x1bO", true, {AltLetterKey('O')}},  // ALT-O is not the start of SS3 when nothing follows
      {"\x1b[", true, {0x1A00}},
      {"\x1b"
       "1",
       true,
       {0x7800}},
      {"\x1b\r", true, {0x1C00}},
      {"\x1b", true, {kKeyEsc}},  // a lone ESC is ESC
      {"\x1b\x1b", true, {kKeyEsc, kKeyEsc}},
      {"\xf8", false, {kKeyAltX}},           // meta bit: 'x' | 80h
      {"\xe8", false, {AltLetterKey('H')}},  // 'h' | 80h
  };
  for (auto& c : cases) EXPECT_EQ(Decode(c.bytes, c.utf8), c.keys) << c.bytes;
}

TEST(KeyDecoder, ControlBytesAndTextBecomeTheirBiosWords) {
  // clang-format off
  struct Case { std::string bytes; std::vector<uint16_t> keys; } cases[] = {
      {"\r", {kKeyEnter}}, {"\x7f", {kKeyBackspace}}, {"\x08", {kKeyBackspace}},
      {"\t", {kKeyTab}}, {std::string(1, '\0'), {kKeyNul}}, {"\x01", {0x1E01}},
      {"\x13", {0x1F13}}, {"\n", {kKeyCtrlEnter}},
      {"aZ", {0x1E61, 0x2C5A}},
      {"\xc3\xa4\xc3\x96", {0x0084, 0x0099}},   // UTF-8 becomes CP437
      {"\xe2\x94\x80", {0x00C4}},               // a box line, too
      {"\xe2\x82\xac" "a", {0x1E61}},           // the euro sign has no CP437 form: dropped
      {"\xc3" "a", {0x1E61}},                   // a broken character is dropped
      {"\x1b[99x" "b", {0x3062}},               // an unknown sequence is swallowed whole
  };
  // clang-format on
  for (auto& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.bytes;
}

TEST(KeyDecoder, AnEscThatWaitedTooLongIsAnEscOfItsOwn) {
  KeyDecoder d;
  d.Feed(0x1b, 0);
  EXPECT_EQ(d.MsUntilExpiry(10), KeyDecoder::kEscWaitMs - 10);
  EXPECT_FALSE(d.HasKey());
  d.Feed('x', 100);  // typed long after: ESC, then x
  ASSERT_TRUE(d.HasKey());
  EXPECT_EQ(d.TakeKey(), kKeyEsc);
  EXPECT_EQ(d.TakeKey(), 0x2D78);
  EXPECT_EQ(d.MsUntilExpiry(100), -1);
}

TEST(KeyDecoder, LettersOfAnEightBitSetAreLettersTheRestIsTheMetaBit) {
  // A Latin-1 terminal: its ä, Ä, ö as the letters; a byte the set lacks is meta and a key.
  KeyDecoder d;
  d.utf8 = false;
  for (char32_t u : {U'\u00e4', U'\u00c4', U'\u00f6'}) d.eightBit[u - 0x80] = u;
  for (unsigned char c : std::string("\xe4\xc4\xf6\xf8")) d.Feed(c, 1000);
  std::vector<uint16_t> keys;
  while (d.HasKey()) keys.push_back(d.TakeKey());
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0] & 0xFF, 0x84);
  EXPECT_EQ(keys[1] & 0xFF, 0x8E);
  EXPECT_EQ(keys[2] & 0xFF, 0x94);
  EXPECT_EQ(keys[3], kKeyAltX);
}
