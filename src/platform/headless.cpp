/*
 * Feeds the program scripted key words in place of a keyboard and lets tests read the cells of
 * videoMemory back as characters and attributes.
 */
#include "platform/headless.h"

#include <poll.h>

#include "platform/keys.h"
#include "platform/video_memory.h"
#include "platform/wake.h"

bool HeadlessFrontend::KeyWaiting() {
  // The callback may push keys, so the queue is looked at again before answering.
  if (keys.empty()) {
    ++dryCalls;
    if (onScriptDry) onScriptDry();
  }
  return !keys.empty();
}

uint16_t HeadlessFrontend::ReadKey() {
  // A script that has run dry has nothing to wait for: give "no key" rather than hang.
  if (!KeyWaiting()) return 0;
  uint16_t k = keys.front();
  keys.pop_front();
  return k;
}

void HeadlessFrontend::WaitForEvent(int ms) {
  if (!keys.empty() || !idleWaits) return;
  pollfd p{WakeFd(), POLLIN, 0};
  if (poll(&p, 1, ms) > 0) DrainWake();
}

void HeadlessFrontend::Type(std::string_view cp437) {
  for (unsigned char c : cp437) keys.push_back(CharacterKey(c));
}

std::string ScreenRow(int y) {
  std::string row;
  if (y < 1 || y > kScreenRows) return row;
  for (int x = 0; x < kScreenCols; ++x)
    row += char(videoMemory.cells[(y - 1) * kScreenCols + x] & 0xFF);
  // In an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
  // erased.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

uint8_t ScreenAttr(int x, int y) {
  if (x < 1 || x > kScreenCols || y < 1 || y > kScreenRows) return 0;
  return uint8_t(videoMemory.cells[(y - 1) * kScreenCols + (x - 1)] >> 8);
}

void BlankVideoMemory() {
  for (auto& c : videoMemory.cells) c = 0x0720;
  videoMemory.MarkDirty(0, kScreenCells);
}
