/*
 * Pins down the format of the state file from both sides. EncodeStateFile turns the global
 * savedState and the asked number of scrollback screens, ending with the one at ringPos, into
 * bytes; CheckStateFile turns such bytes back into a record and a screen count, or refuses them.
 * The tests that save screens fill the ring first and then set ringPos, since that position
 * decides which screens are written. Offsets are given as plain numbers, so a field that moves in
 * the record fails here.
 */
#include "shell/state_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "localfiles/name_list.h"
#include "shell/startup.h"
#include "terminal/scrollback.h"

namespace {

// A ring whose screen k (at k * 3840) is filled with the byte 'a' + k.
void FillRingScreens(int screens) {
  ReserveScrollback();
  for (int k = 0; k < screens; ++k) {
    uint8_t image[kScreenBytes];
    std::memset(image, 'a' + k, sizeof image);
    // Screen k starts at k * 3840; the cast holds for the 17 whole screens that fit in 64 KB, the
    // last of them at 61440.
    RingWrite(uint16_t(k * kScreenBytes), image, kScreenBytes);
  }
}

// Joins two bytes, low one first, whatever the byte order of the machine. The caller keeps at + 1
// inside the vector.
uint16_t Le16At(const std::vector<uint8_t>& b, size_t at) {
  return uint16_t(b[at] | (b[at + 1] << 8));
}

struct StateFileTest : ::testing::Test {
  void SetUp() override {
    InitShellUnit();
    ReserveScrollback();
    ringPos = 0;
    // CheckStateFile judges both the serial port and the conversion mode, so the shared record
    // starts with values it takes.
    savedState.serialPort = 1;
    savedState.conversionMode = '1';
  }
};

TEST_F(StateFileTest, LayoutOfTheWrittenBytes) {
  savedState.lineSpeed = 9600;
  savedState.parity = 'E';
  savedState.terminalType = 2;
  savedState.hostType = 1;
  savedState.serialPort = 3;
  savedState.captureName = "LOKI.TXT";
  FillRingScreens(3);
  // The newest screen starts at 7680, so two screens are those at 3840 ('b') and 7680 ('c'); the
  // 'a' screen at 0 stays out.
  ringPos = 2 * kScreenBytes;
  std::vector<uint8_t> bytes = EncodeStateFile(2);
  ASSERT_EQ(bytes.size(), size_t(kSavedStateSize + 2 * kScreenBytes));
  EXPECT_EQ(Le16At(bytes, 0), 2);
  EXPECT_EQ(Le16At(bytes, 1026), 9600);
  EXPECT_EQ(bytes[1032], 'E');
  EXPECT_EQ(Le16At(bytes, 8710), 2);
  // Strings are stored as a length byte and then the characters: 8 at 8974, the name from 8975 on.
  EXPECT_EQ(bytes[8974], 8);
  EXPECT_EQ(std::memcmp(&bytes[8975], "LOKI.TXT", 8), 0);
  EXPECT_EQ(bytes[9496], 16);
  EXPECT_EQ(std::memcmp(&bytes[9497], "ZANTO parametrit", 16), 0);
  EXPECT_EQ(bytes[9752], 1);
  EXPECT_EQ(Le16At(bytes, 10269), 3);
  // The two screens that end with the one at ringPos, oldest first.
  EXPECT_EQ(bytes[kSavedStateSize], 'b');
  EXPECT_EQ(bytes[kSavedStateSize + kScreenBytes], 'c');
  EXPECT_EQ(bytes.back(), 'c');
}

TEST_F(StateFileTest, ScreensWrapAroundTheRingEnd) {
  FillRingScreens(1);  // screen 0 'a' at 0
  uint8_t tail[kScreenBytes];
  std::memset(tail, 'z', sizeof tail);
  // As 16 bits, -3840 is 61696, and 61696 + 3840 = 65536: the tail fills the last screen's worth
  // of the ring, just before offset 0.
  RingWrite(uint16_t(-kScreenBytes), tail, kScreenBytes);
  ringPos = 0;
  std::vector<uint8_t> bytes = EncodeStateFile(2);
  EXPECT_EQ(bytes[kSavedStateSize], 'z');
  EXPECT_EQ(bytes[kSavedStateSize + kScreenBytes - 1], 'z');
  EXPECT_EQ(bytes[kSavedStateSize + kScreenBytes], 'a');
}

TEST_F(StateFileTest, NoScreensWritesTheRecordOnly) {
  EXPECT_EQ(EncodeStateFile(0).size(), size_t(kSavedStateSize));
}

TEST_F(StateFileTest, WrittenBytesAreAccepted) {
  savedState.lineSpeed = 2400;
  ClearNameList();
  for (const char* name : {"A.TXT", "B.TXT"}) AppendToNameList(ShortStr(name));
  FillRingScreens(2);
  ringPos = kScreenBytes;
  std::vector<uint8_t> bytes = EncodeStateFile(2);
  SavedState record;
  // Starts at a value no file can hold, so the 2 below must come from CheckStateFile.
  int count = -1;
  ASSERT_TRUE(CheckStateFile(bytes.data(), bytes.size(), record, count));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(uint16_t(record.lineSpeed), 2400);
  EXPECT_EQ(record.nameList[1], std::string_view("B.TXT"));
}

// A copy or a transfer that went through a full NameList leaves its cursor after the last
// entry: the state written then is read back with it.
TEST_F(StateFileTest, TheCursorPastAFullNameListIsKept) {
  ResetNameList();
  for (int i = 0; i < kNameListSize; i++) AppendToNameList(ShortStr("F.TXT"));
  RewindNameList();
  while (NameListCursorInList()) AdvanceNameList();
  const std::vector<uint8_t> bytes = EncodeStateFile(0);
  SavedState record;
  int count = -1;
  ASSERT_TRUE(CheckStateFile(bytes.data(), bytes.size(), record, count));
  // The cursor counts from 1, so one past a full list is kNameListSize + 1. CheckStateFile has to
  // allow that one value, though it refuses an index of 200.
  EXPECT_EQ(uint16_t(record.nameListIndex), kNameListSize + 1);
}

// Each case damages one thing of a good file; every one must be refused.
TEST_F(StateFileTest, DamagedFilesAreRefused) {
  FillRingScreens(2);
  ringPos = kScreenBytes;
  const std::vector<uint8_t> good = EncodeStateFile(2);
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>&);
  };
  // The lambdas capture nothing, so they convert to the plain function pointer. The file holds two
  // screens: a count of 3 promises 3840 bytes that are not there, and 18 screens would need 69120
  // bytes, more than the 65536 of the ring.
  const Case cases[] = {
      {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
      {"short record", [](std::vector<uint8_t>& b) { b.resize(kSavedStateSize - 1); }},
      {"a screen byte missing", [](std::vector<uint8_t>& b) { b.pop_back(); }},
      {"foreign signature", [](std::vector<uint8_t>& b) { b[9497] = 'X'; }},
      {"signature length", [](std::vector<uint8_t>& b) { b[9496] = 15; }},
      {"screen count above the ring", [](std::vector<uint8_t>& b) { b[0] = 18; }},
      {"count promises more screens", [](std::vector<uint8_t>& b) { b[0] = 3; }},
      {"name longer than its field", [](std::vector<uint8_t>& b) { b[3355 + 51] = 51; }},
      {"name list count", [](std::vector<uint8_t>& b) { b[3353] = 106; }},
      {"name list count negative",
       [](std::vector<uint8_t>& b) {
         // Low byte first, FE FF is 0xFFFE, which is -2 as a signed 16-bit count.
         b[3353] = 0xFE;
         b[3354] = 0xFF;
       }},
      {"name list index", [](std::vector<uint8_t>& b) { b[3351] = 200; }},
      {"terminal type", [](std::vector<uint8_t>& b) { b[8710] = 4; }},
      {"send mode", [](std::vector<uint8_t>& b) { b[9230] = 9; }},
      {"serial port", [](std::vector<uint8_t>& b) { b[10269] = 7; }},
      {"debug line change", [](std::vector<uint8_t>& b) { b[9754] = 3; }},
      {"conversion mode", [](std::vector<uint8_t>& b) { b[9239] = '9'; }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that damage does not add up and hide which check refused the
    // file.
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    SavedState record;
    // Marker values: a refused file must leave both the record and the count as the caller had
    // them, so nothing may be stored before the checks are through.
    record.lineSpeed = 1234;
    int count = 99;
    EXPECT_FALSE(CheckStateFile(bytes.data(), bytes.size(), record, count)) << c.what;
    EXPECT_EQ(uint16_t(record.lineSpeed), 1234) << c.what;
    EXPECT_EQ(count, 99) << c.what;
  }
}

}  // namespace
