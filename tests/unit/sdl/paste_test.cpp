// Pasted text as typed keys, held while the host has sent XOFF; bracketed paste picked out
// of a terminal's key bytes.
#include "platform/paste.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"
#include "serial/serial.h"

namespace {

class PasteTest : public testing::Test {
 protected:
  void SetUp() override {
    CancelPaste();
    hostXoff = 0;
    HoldPasteWhile([] { return hostXoff != 0; });  // as the program's start gives it
  }
  void TearDown() override {
    CancelPaste();
    hostXoff = 0;
  }
  static std::vector<uint16_t> Keys() {
    std::vector<uint16_t> k;
    while (PasteKeyReady()) k.push_back(TakePasteKey());
    return k;
  }
};

TEST_F(PasteTest, TextBecomesTypedKeysWithOneEnterPerLineEnd) {
  PasteText("ab\r\nc\nd\re\tf\x1b[1m\x7f\u00e4\u20ac\u2554");
  std::vector<uint16_t> expected = {0x1E61, 0x3062,    kKeyEnter, 0x2E63,  kKeyEnter,
                                    0x2064, kKeyEnter, 0x1265,    kKeyTab, 0x2166,
                                    0x1A5B, 0x0231,    0x326D,    0x0084,  0x00C9};
  EXPECT_EQ(Keys(), expected);  // ESC and DEL dropped, the euro sign too (no CP437 form)
  EXPECT_FALSE(PastePending());
}

TEST_F(PasteTest, ACrAtTheEndOfOnePieceAndItsLfInTheNext) {
  PasteText("a\r");
  PasteText("\nb");
  EXPECT_EQ(Keys(), (std::vector<uint16_t>{0x1E61, kKeyEnter, 0x3062}));
}

TEST_F(PasteTest, HeldWhileTheHostHasSentXoff) {
  PasteText("xyz");
  EXPECT_EQ(TakePasteKey(), 0x2D78);
  hostXoff = 1;
  EXPECT_FALSE(PasteKeyReady());
  EXPECT_EQ(TakePasteKey(), 0);
  EXPECT_TRUE(PastePending());
  hostXoff = 0;
  EXPECT_EQ(Keys(), (std::vector<uint16_t>{0x1579, 0x2C7A}));
}

TEST_F(PasteTest, AltXAndAltZTypedEndThePaste) {
  PasteText("abc");
  PasteSeesTypedKey(0x1E61);
  EXPECT_TRUE(PastePending());
  PasteSeesTypedKey(kKeyAltX);
  EXPECT_FALSE(PastePending());
  PasteText("abc");
  PasteSeesTypedKey(kKeyAltZ);
  EXPECT_FALSE(PastePending());
}

std::string FeedAll(PasteBrackets& b, const std::string& bytes, bool end = true) {
  std::string out;
  for (unsigned char c : bytes) b.Feed(c, 0, out);
  if (end) b.EndOfInput(out);
  return out;
}

TEST_F(PasteTest, BracketsAroundAPasteAndKeysAroundIt) {
  PasteBrackets b;
  EXPECT_EQ(FeedAll(b, "q\x1b[200~hi\r\nyo\x1b[201~\x1b[2~\x1b\x1b[A"), "q\x1b[2~\x1b\x1b[A");
  EXPECT_EQ(Keys(), (std::vector<uint16_t>{0x2368, 0x1769, kKeyEnter, 0x1579, 0x186F}));
  // A lone ESC at the end of a read reaches the key decoder at once.
  EXPECT_EQ(FeedAll(b, "\x1b"), "\x1b");
  // The markers may come in pieces across reads while inside the paste.
  EXPECT_EQ(FeedAll(b, "\x1b[200~a\x1b[20", false), "");
  EXPECT_TRUE(b.InPaste());
  EXPECT_EQ(FeedAll(b, "1~z"), "z");
  EXPECT_EQ(Keys(), (std::vector<uint16_t>{0x1E61}));
  // ESC [ 201 ~ inside a paste text is its end, ESC [ 20 alone is not.
  EXPECT_EQ(FeedAll(b, "\x1b[200~\x1b[20x\x1b[201~"), "");
  EXPECT_EQ(Keys(), (std::vector<uint16_t>{0x1A5B, 0x0332, 0x0B30, 0x2D78}));
}

TEST_F(PasteTest, ALongPasteGoesOnInPiecesWithoutLosingAByte) {
  std::string text;
  for (int i = 0; i < 40000; ++i) text += (i % 3 == 0) ? "\u00e4" : "k";  // UTF-8 cut anywhere
  PasteBrackets b;
  EXPECT_EQ(FeedAll(b, "\x1b[200~" + text + "\x1b[201~"), "");
  std::vector<uint16_t> keys = Keys();
  ASSERT_EQ(keys.size(), 40000u);
  for (int i = 0; i < 40000; ++i) ASSERT_EQ(keys[i], (i % 3 == 0) ? 0x0084 : 0x256B) << i;
}

}  // namespace
