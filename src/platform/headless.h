// The headless frontend: videoMemory is the screen, keys come from a script. In-process
// tests of whole screens and of the whole program run on it.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/frontend.h"

struct HeadlessFrontend : Frontend {
  std::deque<uint16_t> keys;  // the scripted key words, first one next
  // Runs whenever a key is asked for and the script is empty: a test can look at the
  // screen here and push more keys (ALT-X, say). It may be left empty.
  std::function<void()> onScriptDry;
  // false: WaitForEvent returns at once, for tests and fuzzers that run dry on purpose.
  bool idleWaits = true;
  int presents = 0;
  int bells = 0;
  int dryCalls = 0;

  bool Open() override { return true; }
  void Close() override {}
  bool KeyWaiting() override;
  uint16_t ReadKey() override;
  void Present(bool force) override { ++presents; }
  void WaitForEvent(int ms) override;
  void Bell() override { ++bells; }

  // Queues key words.
  void Press(uint16_t key) { keys.push_back(key); }
  // Queues typed CP437 characters as the BIOS gives them (scan code and character).
  void Type(std::string_view cp437);
};

// The screen as text: row y (1..25), its 80 characters as CP437 bytes, trailing blanks
// removed.
std::string ScreenRow(int y);
// The attribute of cell (x, y).
uint8_t ScreenAttr(int x, int y);
// Fills videoMemory with blanks of attribute 07h.
void BlankVideoMemory();
