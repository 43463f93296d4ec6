/*
 * Requested settings are clamped and normalised once in MakeLineControl, so the masks and shifts
 * below can use wordBits unchecked.
 */
#include "serial/line_control.h"

#include <algorithm>
#include <bit>

LineControl MakeLineControl(uint32_t speed, uint16_t dataBits, uint16_t stopBits, char parity) {
  LineControl lc;
  if (speed > 19200) {
    lc.baud = 19200;
    // The table ascends, so the last entry that fits wins: 100000 gives 57600.
    for (uint32_t fast : kFastSpeeds)
      if (fast <= speed) lc.baud = fast;
  } else {
    // Both divisions truncate: 7000 gives divisor 16, hence 7200. The floor of 50 also keeps a
    // speed of 0 from dividing by zero.
    lc.baud = kBaudClock / (kBaudClock / std::max<uint32_t>(speed, 50));
  }
  lc.wordBits = uint8_t(std::clamp<uint16_t>(dataBits, 5, 8));
  lc.stopBits = uint8_t(std::clamp<uint16_t>(stopBits, 1, 2));
  // Clearing 20h folds lower case to upper; an unknown letter falls to even parity.
  switch (char(parity & ~0x20)) {
    case 'S':
      // The forced bit takes the eighth place, so the word is 8 bits whatever dataBits asked.
      lc.wordBits = 8;
      lc.parity = 'N';
      lc.forced = ForcedBit::Space;
      break;
    case 'M':
      lc.wordBits = 8;
      lc.parity = 'N';
      lc.forced = ForcedBit::Mark;
      break;
    case 'N': lc.parity = 'N'; break;
    case 'O': lc.parity = 'O'; break;
    default: lc.parity = 'E'; break;
  }
  return lc;
}

void ReadBackLineControl(const LineControl& lc, uint32_t& speed, uint16_t& dataBits,
                         uint16_t& stopBits, char& parity) {
  dataBits = lc.wordBits;
  stopBits = lc.stopBits;
  parity = lc.parity;
  speed = lc.baud;
  if (dataBits == 8 && parity == 'N' && lc.forced != ForcedBit::None) {
    dataBits = 7;
    parity = lc.forced == ForcedBit::Mark ? 'M' : 'S';
  }
}

size_t WireBytesAhead(const LineControl& lc) {
  // Baud 0 counts as 115200 and gives 1152; 300 would give 3 and is raised to 4.
  return std::max<size_t>(4, (lc.baud ? lc.baud : kBaudClock) / 100);
}

uint8_t ReceiveMask(const LineControl& lc) {
  if (lc.forced != ForcedBit::None) return 0x7F;
  return uint8_t((1u << lc.wordBits) - 1);
}

uint8_t TransmitForm(const LineControl& lc, bool hasUart, uint8_t byte) {
  switch (lc.forced) {
    case ForcedBit::Mark: return byte | 0x80;
    case ForcedBit::Space: return byte & 0x7F;
    case ForcedBit::None: break;
  }
  // An 8-bit word leaves no room in the byte for a parity bit.
  if (hasUart || lc.wordBits >= 8) return byte;
  uint8_t data = byte & uint8_t((1u << lc.wordBits) - 1);
  if (lc.parity == 'N') return data;
  // With 7 bits, 43h has three ones: E sends C3h, O leaves 43h.
  bool odd = std::popcount(data) & 1;
  bool bit = lc.parity == 'E' ? odd : !odd;  // the bit that makes the count even or odd
  return uint8_t(data | (bit ? 1u << lc.wordBits : 0));
}
