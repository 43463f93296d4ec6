// The host's end of the terminal line: raw mode, the line speed in both directions,
// XON/XOFF from the terminal, and the queue of output waiting to go out.
// A line of 7 data bits with parity (E, O, M or S) is what a host's terminal port set so
// reads: the eighth bit of what arrives is the terminal's parity and is dropped, and what
// leaves gets the parity bit in its place, whatever the command that wrote it put there.
#pragma once

#include <poll.h>
#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pacing.h"

namespace vmshost {

struct Line {
  int in = 0;
  int out = 1;
  bool rawSet = false;
  termios saved{};
  int savedInFlags = 0;
  int savedOutFlags = 0;
  Pacer receive;
  Pacer transmit;
  std::string queue;  // output not yet written, from `head`
  size_t head = 0;
  bool xoff = false;     // the terminal asked us to stop sending
  bool hungUp = false;   // the terminal side has gone
  char lastSent = '\n';  // the last byte that moved the terminal's cursor
  char parity = 'N';     // N: 8 data bits; E, O, M, S: 7 data bits and that parity
  std::string wire;      // output with its parity bits, as it is written
};

// The byte with the eighth bit the line's parity makes of its low seven.
uint8_t WithParity(char parity, uint8_t byte);

void OpenLine(Line& line, int in, int out, long baud);
void RestoreLine(Line& line);

void Send(Line& line, std::string_view bytes);
// XON or XOFF to the terminal: ahead of all queued output, as a UART sends them.
void SendFlowControl(Line& line, char byte);
size_t Queued(const Line& line);
void DiscardQueued(Line& line);

// Adds the line's descriptors for the next wait and lowers `timeoutNs` as pacing needs.
// With `wantRoom` the wait also ends when the line could take output, queued or not.
void AddLineFds(Line& line, std::vector<pollfd>& fds, int64_t& timeoutNs, bool wantRoom);

// Reads what has arrived, as much as the line speed lets through by now.
size_t ReadLine(Line& line, uint8_t* buffer, size_t size);

// Writes queued output as far as the terminal, XOFF and the line speed allow.
void FlushLine(Line& line);

}  // namespace vmshost
