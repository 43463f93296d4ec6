/*
 * Pins the byte layout of savedState and the copying between live words and their stored places.
 * The tests write through the named fields and read raw bytes at fixed offsets, so a field that
 * moves or changes size is noticed.
 */
#include "core/saved_state.h"
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
const uint8_t* Bytes() { return reinterpret_cast<const uint8_t*>(&savedState); }
}  // namespace

TEST(SavedState, IntegersAreLittleEndianAtTheirOffsets) {
  InitShellUnit();
  savedState.lineSpeed = 19200;  // 4B00h
  savedState.sendFilePos = 0x01020304;
  // terminalType shares its storage with savedState: -1 appears there as FFh FFh.
  terminalType = -1;
  savedState.serialPort = 2;
  EXPECT_EQ(Bytes()[1026], 0x00);
  EXPECT_EQ(Bytes()[1027], 0x4B);
  EXPECT_EQ(Bytes()[9233], 0x04);
  EXPECT_EQ(Bytes()[9236], 0x01);
  EXPECT_EQ(Bytes()[8710], 0xFF);
  EXPECT_EQ(Bytes()[8711], 0xFF);
  EXPECT_EQ(Bytes()[10269], 2);
  EXPECT_EQ(Bytes()[10270], 0);
  EXPECT_EQ(int(terminalType), -1);
  EXPECT_EQ(uint16_t(savedState.lineSpeed), 19200);
}

TEST(SavedState, StringsKeepTheirLengthByteFirst) {
  InitShellUnit();
  savedState.stateSignature = kStateSignature;
  EXPECT_EQ(Bytes()[9496], 16);
  EXPECT_EQ(std::memcmp(Bytes() + 9497, "ZANTO parametrit", 16), 0);
  savedState.nameList[104] = "LAST.TXT";
  // Entries are 51 bytes apart, and the 8 is the length of "LAST.TXT".
  EXPECT_EQ(Bytes()[3355 + 104 * 51], 8);
}

TEST(SavedState, LiveHostWordsMoveThroughTheirStoredCopies) {
  InitShellUnit();
  printRequest = 3;
  printFirstRow = 1;
  printLastRow = 24;
  noLocalEcho = 1;
  StoreLiveWords();
  EXPECT_EQ(Bytes()[1033], 3);
  EXPECT_EQ(Bytes()[1037], 24);
  EXPECT_EQ(Bytes()[1039], 1);
  // The live words are cleared so that only LoadLiveWords can bring the values back.
  printRequest = printFirstRow = printLastRow = noLocalEcho = 0;
  LoadLiveWords();
  EXPECT_EQ(printRequest, 3);
  EXPECT_EQ(printFirstRow, 1);
  EXPECT_EQ(printLastRow, 24);
  EXPECT_EQ(noLocalEcho, 1);
}
