/*
 * Turns a frontend poll into one key word, comparing LineProgress with progressAtLastPoll to
 * choose between returning at once and a short wait.
 */
#include "engine/keyboard.h"

#include "platform/frontend.h"
#include "platform/wake.h"

namespace {
uint64_t progressAtLastPoll = 0;
}

uint16_t ReadBiosKey() {
  if (!frontend) return 0;
  if (frontend->KeyWaiting()) return frontend->ReadKey();
  uint64_t progress = LineProgress();
  bool idle = progress == progressAtLastPoll;
  progressAtLastPoll = progress;
  if (!idle) return 0;
  frontend->WaitForEvent(1);
  return frontend->KeyWaiting() ? frontend->ReadKey() : 0;
}
