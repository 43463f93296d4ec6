// A host file shown with ALT-T of the host file manager, any bytes: the file under the
// manager's cursor is typed, and what the host sends is the input, a line at a time, with
// a key for every page that fills and ALT-X once the input is spent; the interrupt at the
// end gets the host's prompt. The cursor stays on the screen through every byte, the display ends,
// and the manager's screen comes back as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "engine/work_area.h"
#include "harness.h"
#include "hostfiles/host_file_ops.h"
#include "hostfiles/host_listing.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/video_memory.h"
#include "serial/serial.h"
#include "shell/startup.h"

namespace {

HeadlessFrontend screen;
uint8_t leftSet[4] = {};
uint8_t hold = 0;
std::string pending;
size_t pendingPos = 0;
uint16_t stalledAt = 0xFFFF;
int emptyPolls = 0;
bool interruptAnswered = false;
int pollsAfterInterrupt = 0;

constexpr Invariants Check{"type host file"};

void PutOnLine(std::string_view bytes) {
  uint16_t at = rxRing.rxWriteIndex;
  for (unsigned char b : bytes) {
    rxRing.rxBuffer[at] = b;
    at = at == kRxLastIndex ? 0 : uint16_t(at + 1);
  }
  rxRing.rxWriteIndex = at;
}

void OnDry() {
  Check(work.kursori_x >= 1 && work.kursori_x <= 80 && work.kursori_y >= 1 && work.kursori_y <= 25,
        "cursor on the screen");
  // The display has ended and interrupts the host: the host answers the CTRL-Y with its
  // prompt and falls quiet; the rest of its output is not sent any more.
  if (ScreenRow(25).rfind(" keskeytys", 0) == 0) {
    if (!interruptAnswered) PutOnLine("\r\n$ ");
    interruptAnswered = true;
    if (++pollsAfterInterrupt > 1000) screen.Press(kKeyAltX);
    return;
  }
  const uint16_t r = rxRing.rxReadIndex, w = rxRing.rxWriteIndex;
  if (r != w) {
    // Bytes wait but nobody takes them: a page is full and waits for its key.
    if (r == stalledAt) screen.Type(" ");
    stalledAt = r;
    return;
  }
  stalledAt = 0xFFFF;
  // A line at a time, and only into a ring that a second poll has found empty: a host
  // slower than the reader, as the end of a match in the host dialogue needs.
  if (++emptyPolls < 2) return;
  emptyPolls = 0;
  if (pendingPos == pending.size()) {
    screen.Press(kKeyAltX);
    return;
  }
  const size_t end =
      std::min(pending.find_first_of(std::string_view("\r\0", 2), pendingPos), pending.size() - 1);
  PutOnLine(std::string_view(pending).substr(pendingPos, end + 1 - pendingPos));
  pendingPos = end + 1;
}

void Feed(std::string bytes) {
  pending = std::move(bytes);
  pendingPos = 0;
  stalledAt = 0xFFFF;
  emptyPolls = 0;
  interruptAnswered = false;
  pollsAfterInterrupt = 0;
  screen.keys.clear();
  lastKey = 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitShellUnit();
  // The wait for the host to fall quiet after the interrupt follows the speed.
  savedState.lineSpeed = 19200;
  InitEngine();
  SetHoldFlag(leftSet, hold);
  SaveState(savedState.engineState);
  DeriveUiAttributes();
  screen.idleWaits = false;
  screen.onScriptDry = OnDry;
  frontend = &screen;
  // No line is installed: nothing but this harness fills the ring, and no line is lost
  // while its bytes are still to come.
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The cursor of the manager on a file (the listing has a target of its own).
  hostManager.currentName = "A.TXT;2";
  hostManager.currentIsFile = true;
  ClearScreen();
  WriteTextAt(1, 6, uiAttributes.attrReverse, hostManager.currentName, 0);
  uint16_t before[kScreenCells];
  std::memcpy(before, videoMemory.cells, sizeof before);

  Feed(std::string(reinterpret_cast<const char*>(data), size));
  TypeHostFile();
  Check(lastKey == 0 || lastKey == kKeyAltX, "only ALT-X goes on out");
  Check(std::memcmp(before, videoMemory.cells, sizeof before) == 0,
        "the manager's screen comes back");
  Check(work.kursori_x >= 1 && work.kursori_x <= 80 && work.kursori_y >= 1 && work.kursori_y <= 25,
        "cursor on the screen");
  return 0;
}
