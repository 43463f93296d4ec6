/*
 * Keeps screen images as bytes in one block and copies them to and from the display at ringPos.
 * Reads and writes go through Wrap, which depends on whether ReserveScrollback got the full ring
 * or the one-screen block.
 */
#include "terminal/scrollback.h"

#include <new>

FarPtr scrollSave;
uint16_t ringLive = 0;
bool scrollbackEnabled = false;

namespace {

// The fallback block holds one screen at offset 0; positions are taken inside it so that a
// stray position can never reach past its end.
uint16_t Wrap(uint32_t pos) {
  return scrollbackEnabled ? uint16_t(pos) : uint16_t(pos % kFallbackBytes);
}

}  // namespace

bool ReserveScrollback() {
  // A repeated call keeps the contents and both positions.
  if (scrollbackRing) return scrollbackEnabled;
  scrollbackRing = new (std::nothrow) uint8_t[kRingBytes]();
  scrollbackEnabled = scrollbackRing != nullptr;
  if (!scrollbackEnabled) scrollbackRing = new uint8_t[kFallbackBytes]();
  ringPos = 0;
  ringLive = 0;
  return scrollbackEnabled;
}

void RingWrite(uint16_t pos, const uint8_t* bytes, int count) {
  if (!scrollbackRing) return;
  // Wrapping is done per byte because 65536 is not a multiple of 160: a line at 65440 has 96 bytes
  // at the end of the ring and 64 at its start.
  for (int i = 0; i < count; ++i) scrollbackRing[Wrap(uint32_t(pos) + uint32_t(i))] = bytes[i];
}

void RingRead(uint16_t pos, uint8_t* bytes, int count) {
  if (!scrollbackRing) {
    for (int i = 0; i < count; ++i) bytes[i] = 0;
    return;
  }
  for (int i = 0; i < count; ++i) bytes[i] = scrollbackRing[Wrap(uint32_t(pos) + uint32_t(i))];
}

void SaveScreenToRing() {
  uint16_t cells[kScreenBytes / 2] = {};
  ReadScreen(cells, kScreenBytes / 2, 1, 1);
  uint8_t bytes[kScreenBytes];
  for (int i = 0; i < kScreenBytes / 2; ++i) {
    // Character first, then attribute: cell 0720h is stored as 20h 07h.
    bytes[2 * i] = uint8_t(cells[i] & 0xFF);
    bytes[2 * i + 1] = uint8_t(cells[i] >> 8);
  }
  RingWrite(ringPos, bytes, kScreenBytes);
}

void ShowScreenFromRing() {
  uint8_t bytes[kScreenBytes];
  RingRead(ringPos, bytes, kScreenBytes);
  uint16_t cells[kScreenBytes / 2];
  for (int i = 0; i < kScreenBytes / 2; ++i)
    cells[i] = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  WriteScreen(cells, kScreenBytes / 2, 1, 1);
}
