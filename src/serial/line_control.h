// What SerialSetLine makes of its arguments, as the UART's line control would hold it, and
// the byte transforms that go with it. Pure functions, shared by the driver and the lines.
#pragma once
#include <cstddef>
#include <cstdint>

enum class ForcedBit : uint8_t { None, Mark, Space };

// The line as programmed: the speed in baud, the word length, stop bits and the parity the
// hardware makes (N, E, O), and the eighth bit forced in software.
struct LineControl {
  uint32_t baud = 9600;  // 0: none the program can name (a device found so)
  uint8_t wordBits = 8;  // 5..8
  uint8_t stopBits = 1;  // 1..2
  char parity = 'N';     // N, E, O
  ForcedBit forced = ForcedBit::None;
};

constexpr uint32_t kBaudClock = 115200;
// The speeds above 19200 that a line takes as they stand: today's USB consoles and UARTs.
inline constexpr uint32_t kFastSpeeds[] = {38400, 57600, 115200, 230400};

// Up to 19200 a speed is clamped to 50 and becomes what a divisor of the 115200 baud clock
// gives (110 stays 110, 1000 becomes 1001); above it, the fastest of kFastSpeeds not above
// it (19200 below 38400).
LineControl MakeLineControl(uint32_t speed, uint16_t dataBits, uint16_t stopBits, char parity);
// SerialGetLine's view: speed 0 when the line has none the program can name; 8 bits N with
// a forced bit read back as 7 bits M or S.
void ReadBackLineControl(const LineControl& lc, uint32_t& speed, uint16_t& dataBits,
                         uint16_t& stopBits, char& parity);

// About 10 ms of data at the line's speed, at least 4 bytes: how far sending may run ahead
// of a UART's transmitter.
size_t WireBytesAhead(const LineControl& lc);

// The receive mask: 7Fh with a forced bit, else the word length's bits.
uint8_t ReceiveMask(const LineControl& lc);
// A byte as it leaves. hasUart: the hardware makes word length and parity itself; otherwise
// (tcp, telnet, exec) a short word is masked and its E or O parity bit made here.
uint8_t TransmitForm(const LineControl& lc, bool hasUart, uint8_t byte);
