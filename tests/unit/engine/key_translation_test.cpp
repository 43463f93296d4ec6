// NextInput's order of sources, the KBD.ZNT lookup, the hot key and the idle wait.
#include "engine/key_translation.h"

#include "engine_fixture.h"
#include "platform/keys.h"
#include "platform/wake.h"

namespace {

struct KeyEntry {
  uint16_t key;
  std::vector<uint16_t> sequence;  // without the closing zero
};

void PutWord(std::vector<uint8_t>& image, size_t at, uint16_t w) {
  if (image.size() < at + 2) image.resize(at + 2);
  image[at] = uint8_t(w);
  image[at + 1] = uint8_t(w >> 8);
}

void PadTo16(std::vector<uint8_t>& image) { image.resize((image.size() + 15) / 16 * 16); }

// A KBD.ZNT image laid out as the loader hands it over: header, help section, key words
// (closed by a zero word), one offset a key word, sequence data.
std::vector<uint8_t> BuildImage(const std::vector<KeyEntry>& entries) {
  std::vector<uint8_t> image(32, 0);  // header and an empty help section
  size_t keysAt = image.size();
  for (size_t i = 0; i < entries.size(); ++i) PutWord(image, keysAt + 2 * i, entries[i].key);
  PutWord(image, keysAt + 2 * entries.size(), 0);
  PadTo16(image);
  size_t offsetsAt = image.size();
  size_t count = (offsetsAt - keysAt) / 2;
  image.resize(offsetsAt + 2 * count);
  PadTo16(image);
  size_t seqAt = image.size();
  std::vector<uint8_t> seqs;
  for (size_t i = 0; i < entries.size(); ++i) {
    PutWord(image, offsetsAt + 2 * i, uint16_t(seqs.size()));
    for (uint16_t w : entries[i].sequence) PutWord(seqs, seqs.size(), w);
    PutWord(seqs, seqs.size(), 0);
  }
  image.insert(image.end(), seqs.begin(), seqs.end());
  PutWord(image, 0, 2);
  PutWord(image, 2, uint16_t(keysAt / 16));
  PutWord(image, 4, uint16_t(offsetsAt / 16));
  PutWord(image, 6, uint16_t(seqAt / 16));
  return image;
}

class KeyTranslation : public EngineTest {
 protected:
  std::vector<uint8_t> image = BuildImage({
      {kKeyUp, {0x1B, 'O', 'A'}},  // cursor-key mode
      {kKeyUp, {0x1B, '[', 'A'}},  // otherwise
      {0xFF00 | '{', {0x84}},      // any key that types {
      {kKeyF1, {}},                // swallowed
      {kKeyAltX, {0x2D00}},        // a command word for terminal mode
      {0x3C00, {'a', 'b', 'c'}},
  });
  uint8_t hit = 0xFF;

  void SetUp() override {
    EngineTest::SetUp();
    SetKeyTable(image.data(), image.size());
  }
  std::vector<uint16_t> Drain() {
    std::vector<uint16_t> out;
    for (uint16_t code; NextInput(code), code != 0;) out.push_back(code);
    return out;
  }
};

using Codes = std::vector<uint16_t>;

}  // namespace

TEST_F(KeyTranslation, RepliesComeFirstOneByteACall) {
  keyboard.keys = {kKeyEnter};
  Feed("\x1b[c");
  EXPECT_EQ(Drain(),
            (Codes{0x1B, '[', '?', '6', '2', ';', '2', ';', '6', ';', '9', 'c', kKeyEnter}));
  EXPECT_EQ(unsaved.reply_count, 0);
  EXPECT_EQ(unsaved.reply_read, 0);
}

TEST_F(KeyTranslation, KeyListedTwiceFollowsCursorKeyMode) {
  keyboard.keys = {kKeyUp};
  EXPECT_EQ(Drain(), (Codes{0x1B, '[', 'A'}));
  Feed("\x1b[?1h");
  keyboard.keys = {kKeyUp};
  EXPECT_EQ(Drain(), (Codes{0x1B, 'O', 'A'}));
}

TEST_F(KeyTranslation, CharacterEntryMatchesAnyKeyThatTypesIt) {
  keyboard.keys = {0x1A7B, 0x2B7B, 0x1E61};
  EXPECT_EQ(Drain(), (Codes{0x84, 0x84, 0x1E61}));  // the last one is not in the table
}

TEST_F(KeyTranslation, KeyMappedToNothingIsSwallowed) {
  keyboard.keys = {kKeyF1, kKeyEnter};
  uint16_t code;
  NextInput(code);
  EXPECT_EQ(code, kKeyEnter);
}

TEST_F(KeyTranslation, HotKeyIsReplacedAndReported) {
  SetHotKey(kKeyAltZ, kKeyAltX, hit);
  EXPECT_EQ(hit, 0);
  keyboard.keys = {kKeyAltZ};
  uint16_t key;
  PollKey(key);
  EXPECT_EQ(key, kKeyAltX);
  EXPECT_EQ(hit, 1);

  hit = 0;
  keyboard.keys = {kKeyAltZ};
  EXPECT_EQ(Drain(), (Codes{0x2D00}));  // looked up as ALT-X
  EXPECT_EQ(hit, 1);
}

TEST_F(KeyTranslation, SequenceInProgressSurvivesPollKey) {
  keyboard.keys = {0x3C00, kKeyEnter};
  uint16_t code;
  NextInput(code);
  EXPECT_EQ(code, 'a');
  PollKey(code);
  EXPECT_EQ(code, kKeyEnter);
  EngineStateBlock block;
  SaveState(block);
  RestoreState(block);
  EXPECT_EQ(Drain(), (Codes{'b', 'c'}));
}

TEST_F(KeyTranslation, WithoutATableKeysArriveRaw) {
  ResetKeyTranslation();
  keyboard.keys = {kKeyUp, 0x1A7B};
  Feed("\x1b[5n");
  EXPECT_EQ(Drain(), (Codes{0x1B, '[', '0', 'n', kKeyUp, 0x1A7B}));
}

TEST_F(KeyTranslation, MalformedImagesAreRefused) {
  std::vector<uint8_t> bad = image;
  PutWord(bad, 4, 0x0FFF);  // offsets far outside the image
  EXPECT_FALSE(KeyImageValid(bad.data(), bad.size()));
  SetKeyTable(bad.data(), bad.size());
  keyboard.keys = {kKeyUp};
  EXPECT_EQ(Drain(), (Codes{kKeyUp}));

  bad = image;
  PutWord(bad, 2, 6);  // key words start after the offsets
  EXPECT_FALSE(KeyImageValid(bad.data(), bad.size()));
  EXPECT_FALSE(KeyImageValid(bad.data(), 4));
  EXPECT_TRUE(KeyImageValid(image.data(), image.size()));
}

TEST_F(KeyTranslation, SequenceRunningOffTheImageStopsAtItsEnd) {
  std::vector<uint8_t> cut = image;
  cut.resize(cut.size() - 4);  // the last sequence loses 'c' and its zero word
  SetKeyTable(cut.data(), cut.size());
  keyboard.keys = {0x3C00};
  EXPECT_EQ(Drain(), (Codes{'a', 'b'}));
}

TEST_F(KeyTranslation, IdlePollsWaitButPollsWithLineNewsDoNot) {
  uint16_t key;
  PollKey(key);  // settles the line-progress mark
  int before = keyboard.waits;
  PollKey(key);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(keyboard.waits, before + 1);
  WakeMain();
  DrainWake();
  PollKey(key);
  EXPECT_EQ(keyboard.waits, before + 1);  // the line moved: no wait
  keyboard.keys = {kKeyEnter};
  PollKey(key);
  EXPECT_EQ(key, kKeyEnter);
  EXPECT_EQ(keyboard.waits, before + 1);  // a key: no wait
}

TEST_F(KeyTranslation, NoFrontendNoKeys) {
  frontend = nullptr;
  uint16_t key = 1;
  PollKey(key);
  EXPECT_EQ(key, 0);
  NextInput(key);
  EXPECT_EQ(key, 0);
}

TEST_F(KeyTranslation, QueueReplyFromTheProgram) {
  QueueReply(ShortStr("hi"));
  keyboard.keys = {kKeyEnter};
  EXPECT_EQ(Drain(), (Codes{'h', 'i', kKeyEnter}));
}
