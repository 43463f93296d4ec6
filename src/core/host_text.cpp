#include "core/host_text.h"

#include <string>

#include "core/line_notice.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "platform/keys.h"
#include "serial/serial.h"

void SendText(const ShortStr& s) {
  SerialSendBytes(reinterpret_cast<const uint8_t*>(s.view().data()), size_t(s.size()));
}

void WaitForXon(uint16_t& key) {
  key = 0;
  WriteTextAt(75, 25, uiAttributes.attrReverse, "SEIS", 1);
  while (hostXoff == 1) {
    PollKey(key);
    if (key == kKeyAltX || LineLostEndsWait(key)) return;
  }
  WriteTextAt(75, 25, uiAttributes.attrNormal, "    ", 1);
}

void SendAndWait(const ShortStr& command, const ShortStr& awaited, uint16_t& key,
                 uint8_t promptChar, bool& promptSeen, uint8_t mode) {
  // What came before a command is not its answer; a wait with no command keeps it, as it
  // may be the awaited text itself (a peer's greeting that came before the wait began).
  if (command.size() > 0) SerialFlushInput();
  promptSeen = false;
  for (int i = 1; i <= command.size(); ++i) {
    if (hostXoff == 1) WaitForXon(key);
    if (key == kKeyAltX) return;
    uint8_t sent = command[i];
    SerialSendByte(sent);
    if (mode & kWaitForEcho) {
      bool echoed = false;
      while (!echoed) {
        uint8_t b;
        if (SerialTakeByte(b)) {
          if (b == promptChar) promptSeen = true;
          echoed = b == sent;
        }
        PollKey(key);
        if (key == kKeyAltX || LineLostEndsWait(key)) return;
      }
    }
    PollKey(key);
    if (key == kKeyAltX) return;
  }

  std::string_view want = awaited.view();
  std::string seen;
  bool matched = false;
  for (;;) {
    // What the ring holds is taken in one go, the keyboard polled between such runs: a
    // poll finds the line busy only when new bytes have come, so polling between bytes
    // would idle a millisecond at each byte of an answer that is already here.
    bool took = false;
    uint8_t b;
    for (int n = 0; n < kRxRingSize && SerialTakeByte(b); ++n) {
      took = true;
      if (b == promptChar) promptSeen = true;
      seen.push_back(char(b));
      // The byte that breaks the match is not tried again as a new beginning.
      if (want.substr(0, seen.size()) != seen) seen.clear();
      if (seen == want) matched = true;
    }
    if (seen == want) matched = true;  // also an empty awaited text, with nothing come
    if (matched) promptSeen = true;
    PollKey(key);
    if (key == kKeyAltX) return;
    if (matched && !took) return;  // and the ring is empty
    if (LineLostEndsWait(key)) return;
  }
}
