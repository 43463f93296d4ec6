// The engine as the program starts it, for in-process tests: host words, hold byte 0,
// Finnish base set, a blank screen, the cursor at (1, 1), and helpers to feed bytes and
// read the screen back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/work_area.h"
#include "platform/frontend.h"
#include "platform/video_memory.h"

// A frontend with a script of key words; it records the calls the engine makes.
struct ScriptedFrontend : Frontend {
  std::deque<uint16_t> keys;
  int bells = 0, waits = 0;
  bool Open() override { return true; }
  void Close() override {}
  bool KeyWaiting() override { return !keys.empty(); }
  uint16_t ReadKey() override {
    uint16_t k = keys.front();
    keys.pop_front();
    return k;
  }
  void Present(bool) override {}
  void WaitForEvent(int) override { ++waits; }
  void Bell() override { ++bells; }
};

class EngineTest : public ::testing::Test {
 protected:
  uint16_t printRequest = 0, printFirstRow = 0, printLastRow = 0, noLocalEcho = 0;
  uint8_t hold = 0;
  uint8_t leftSet[4] = {};
  ScriptedFrontend keyboard;

  void SetUp() override {
    ResetEngine();
    InitEngine();
    SetHostVariables(printRequest, printFirstRow, printLastRow, noLocalEcho);
    SetHoldFlag(leftSet, hold);
    UseFinnishAscii();
    std::vector<uint16_t> blank(kScreenCells, 0x0720);
    WriteScreen(blank.data(), kScreenCells, 1, 1);
    frontend = &keyboard;
  }
  void TearDown() override { frontend = nullptr; }

  // One FeedChar a byte, as terminal mode feeds the host's output; returns the results.
  std::string Feed(std::string_view bytes) {
    std::string results;
    for (char b : bytes) {
      uint8_t c = uint8_t(b);
      FeedChar(c);
      results += char(c);
    }
    return results;
  }
  // The bytes as one run through FeedChars, as terminal mode feeds a block from the line.
  void FeedRun(std::string_view bytes) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t at = 0; at < bytes.size();) at += FeedChars(p + at, bytes.size() - at);
  }
  static uint16_t Cell(int x, int y) { return videoMemory.cells[(y - 1) * kScreenCols + (x - 1)]; }
  static uint8_t Char(int x, int y) { return uint8_t(Cell(x, y)); }
  static uint8_t Attr(int x, int y) { return uint8_t(Cell(x, y) >> 8); }
  static uint8_t Flags(int x, int y) { return CellFlags((y - 1) * kScreenCols + (x - 1)); }
  // The row's characters, trailing blanks removed.
  static std::string Row(int y) {
    std::string s;
    for (int x = 1; x <= kScreenCols; ++x) s += char(Char(x, y));
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  static std::pair<int, int> Cursor() { return {work.kursori_x, work.kursori_y}; }
  // The bytes waiting in the reply queue (left there).
  static std::string Replies() {
    std::string s;
    for (int i = unsaved.reply_read; i < unsaved.reply_count; ++i) s += char(unsaved.reply_buf[i]);
    return s;
  }
};
