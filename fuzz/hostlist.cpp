// The host's answer to a directory listing, any bytes: the grid, the subdirectory list and
// the screen stay within their bounds, and the cursor moves over whatever was placed. The
// bytes reach the receive ring as the line's reader would put them there; when they run
// out, ALT-X ends the wait for more. The size line and SHOW QUOTA's two lines are fed to
// their parsers on their own as well.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "hostfiles/host_listing.h"
#include "localfiles/name_list.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "serial/serial.h"
#include "shell/startup.h"

namespace {

HeadlessFrontend screen;
uint8_t leftSet[4] = {};
uint8_t hold = 0;
const uint8_t* pending = nullptr;
size_t pendingSize = 0;
int dryPolls = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitShellUnit();
  InitEngine();
  SetHoldFlag(leftSet, hold);
  SaveState(savedState.engineState);
  DeriveUiAttributes();
  screen.idleWaits = false;
  frontend = &screen;
  // No line is installed: nothing but this harness fills the ring, and no line is lost
  // while its bytes are still to come.
  // A line at a time, and only into an empty ring that a second poll has found empty:
  // a host slower than the reader, as SendAndWait's end of the match needs.
  screen.onScriptDry = [] {
    if (rxRing.rxReadIndex != rxRing.rxWriteIndex) return;
    if (++dryPolls < 2) return;
    dryPolls = 0;
    if (pendingSize == 0) {
      screen.Press(kKeyAltX);
      return;
    }
    uint16_t w = rxRing.rxWriteIndex;
    for (int room = kRxRingSize - 1; room > 0 && pendingSize > 0; --room) {
      const uint8_t b = *pending++;
      --pendingSize;
      rxRing.rxBuffer[w] = b;
      w = w == kRxLastIndex ? 0 : uint16_t(w + 1);
      if (b == '\r' || b == 0) break;
    }
    rxRing.rxWriteIndex = w;
  };
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  savedState.showDetails = flags & 1;
  selectAllPending = flags & 2;
  copyPending = flags & 4;
  savedState.hostMask = "*.*;*";
  ClearNameList();
  lastKey = 0;
  pending = data + 1;
  pendingSize = size - 1;
  dryPolls = 0;

  ListHostDirectory();
  static const uint16_t kMoves[] = {kKeyHome,  kKeyUp,  kKeyDown,  kKeyLeft,
                                    kKeyRight, kKeyEnd, kRedrawKey};
  for (size_t i = 1; i < size && i < 64; ++i) MoveHostCursor(kMoves[data[i] % 7]);

  ShortStr line;
  line.Assign(std::string_view(reinterpret_cast<const char*>(data), size));
  HostEntry entry;
  ParseSizeLine(line, entry);
  const size_t half = size / 2;
  ShortStr first, second;
  first.Assign(std::string_view(reinterpret_cast<const char*>(data), half));
  second.Assign(std::string_view(reinterpret_cast<const char*>(data + half), size - half));
  QuotaText(first, second);
  screen.keys.clear();
  return 0;
}
