#include "hostfiles/host_dialogue.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/line_notice.h"
#include "core/line_speed.h"
#include "core/saved_state.h"
#include "engine/engine.h"
#include "platform/frontend.h"
#include "platform/keys.h"
#include "serial/serial.h"

const CharSet& HostLineChars() {
  static const CharSet set =
      CharsOf("$-.:;<>[]_") | CharRange('0', '9') | CharRange('A', 'Z') | CharRange('a', 'z');
  return set;
}

const CharSet& SizeLineChars() {
  static const CharSet set = CharRange(' ', 0xFF);
  return set;
}

namespace {

bool RingEmpty() { return rxRing.rxReadIndex == rxRing.rxWriteIndex; }

// Waits for a byte without taking it; false on ALT-X.
bool PeekHostByte(uint8_t& b) {
  while (RingEmpty()) {
    ShowLineNotice();
    PollKey(lastKey);
    if (lastKey == kKeyAltX || LineLostEndsWait(lastKey)) return false;
  }
  b = rxRing.rxBuffer[rxRing.rxReadIndex];
  return true;
}

}  // namespace

void HostPause(int ms) {
  if (frontend) frontend->Present(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void WaitHostByte(uint8_t& b) {
  b = ' ';
  for (;;) {
    uint8_t got;
    if (SerialTakeByte(got)) {
      b = got;
      return;
    }
    // A line that went down is worth saying while the user waits for it; one that can
    // bring nothing more ends the wait.
    ShowLineNotice();
    PollKey(lastKey);
    if (lastKey == kKeyAltX || LineLostEndsWait(lastKey)) return;
  }
}

void ReadHostLine(ShortStr& line, const CharSet& allowed, uint8_t& last) {
  line.clear();
  for (;;) {
    uint8_t b;
    WaitHostByte(b);
    if (lastKey == kKeyAltX) {
      last = b;
      return;
    }
    if (b == 0 || b == '\r') {
      last = b;
      return;
    }
    if (allowed[b]) line.Append(char(b));  // beyond 255 characters the rest drops out
  }
}

void SendHostCommand(const ShortStr& command) {
  lastKey = 0;
  SerialFlushInput();
  SerialSendBytes(reinterpret_cast<const uint8_t*>(command.view().data()), size_t(command.size()));
  uint8_t b;
  do { WaitHostByte(b); } while (b != '\n' && lastKey != kKeyAltX);
  if (lastKey == kKeyAltX) return;
  // The host's first output line then joins the line read next.
  if (PeekHostByte(b) && b == '\r') SerialTakeByte(b);
}

void RunHostCommand(const ShortStr& command) {
  SendHostCommand(command);
  uint8_t b = ' ';
  while (lastKey != kKeyAltX) {
    WaitHostByte(b);
    if (b == 0 && lastKey != kKeyAltX) return;
  }
}

void InterruptHost() {
  WriteTextAt(1, 25, uiAttributes.attrReverse, " keskeytys ", 0);
  const int speed = std::max<int>(50, int(LineSpeed()));
  const int quietMs = int(std::lround(5000.0 / speed)) + 1;
  SerialFlushInput();
  hostXoff = 0;
  SerialSendByte(kCtrlY);
  uint16_t remembered = lastKey;
  lastKey = 0;
  for (;;) {
    uint8_t b;
    WaitHostByte(b);
    if (lastKey == kKeyAltX) break;
    // What has come is dropped at once: only the line's falling quiet is waited for.
    while (SerialTakeByte(b)) {}
    HostPause(quietMs);
    uint16_t key;
    PollKey(key);
    if (key != 0) remembered = key;
    if (key == kKeyAltX) {
      lastKey = key;
      break;
    }
    if (RingEmpty()) break;
  }
  if (lastKey != kKeyAltX) lastKey = remembered;
  WriteTextAt(1, 25, uiAttributes.attrNormal, "           ", 0);
}
