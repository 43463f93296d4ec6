// A bracketed paste whose end marker never comes: after a second without a byte it is over,
// its text is pasted and the bytes after it are keys again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paste.h"
#include "serial/serial.h"

namespace {

class PasteStall : public testing::Test {
 protected:
  void SetUp() override {
    CancelPaste();
    hostXoff = 0;
  }
  void TearDown() override { CancelPaste(); }

  // Feeds bytes at one moment, as one read of the terminal; returns the key bytes.
  std::string Feed(const std::string& bytes, uint64_t nowMs) {
    std::string keys;
    for (unsigned char c : bytes) brackets.Feed(c, nowMs, keys);
    brackets.EndOfInput(keys);
    return keys;
  }
  static std::string Pasted() {
    std::string text;
    while (PasteKeyReady()) text += char(TakePasteKey() & 0xFF);
    return text;
  }

  PasteBrackets brackets;
};

constexpr uint64_t kStart = 5000;

TEST_F(PasteStall, EndsASecondAfterItsLastByteWhenAskedAndGivesTheKeysBack) {
  EXPECT_EQ(Feed("\x1b[200~ab", kStart), "");
  EXPECT_EQ(brackets.MsUntilExpiry(kStart + 400), PasteBrackets::kStallMs - 400);
  EXPECT_EQ(Feed("c", kStart + 400), "");  // a byte keeps it going
  brackets.Expire(kStart + 400 + PasteBrackets::kStallMs - 1);
  EXPECT_TRUE(brackets.InPaste());
  EXPECT_EQ(Pasted(), "");
  brackets.Expire(kStart + 400 + PasteBrackets::kStallMs);
  EXPECT_FALSE(brackets.InPaste());
  EXPECT_EQ(brackets.MsUntilExpiry(kStart + 9000), -1);
  EXPECT_EQ(Pasted(), "abc");
  // ALT-X typed after it reaches the key decoder.
  EXPECT_EQ(Feed("\x1bx", kStart + 3000), "\x1bx");
}

TEST_F(PasteStall, TheFirstByteAfterAStallIsAKeyWithoutAnExpiry) {
  EXPECT_EQ(Feed("\x1b[200~hello", kStart), "");
  EXPECT_EQ(Feed("q\x1b[201~", kStart + PasteBrackets::kStallMs), "q\x1b[201~");
  EXPECT_EQ(Pasted(), "hello");
  EXPECT_FALSE(brackets.InPaste());
}

TEST_F(PasteStall, ASlowPasteThatEndsInTimeIsOnePaste) {
  EXPECT_EQ(Feed("\x1b[200~", kStart), "");
  uint64_t t = kStart;
  for (char c : std::string("slow")) {
    t += PasteBrackets::kStallMs - 1;
    brackets.Expire(t);
    EXPECT_EQ(Feed(std::string(1, c), t), "");
  }
  EXPECT_EQ(Feed("\x1b[20", t + 1), "");
  EXPECT_EQ(Feed("1~z", t + 2), "z");
  EXPECT_EQ(Pasted(), "slow");
}

}  // namespace
