// The program itself typing at the host's command line: SendText types a text;
// SendAndWait types a command and reads the host's output until an awaited text has come.
// ALT-X is the only way out of a wait, or a line that is lost (its notice is shown, see
// LineLostEndsWait); key (the callers give lastKey) then holds ALT-X.
#pragma once
#include <cstdint>

#include "common/pstr.h"

// Mode bit 0 of SendAndWait: wait for the host's echo of each byte before the next.
constexpr uint8_t kWaitForEcho = 0x01;

// Every byte of s, in order; neither waits for XON nor reads anything.
void SendText(const ShortStr& s);
// promptSeen: the byte promptChar came in, or the awaited text did (FFh never comes, so
// promptSeen then reports only the match).
void SendAndWait(const ShortStr& command, const ShortStr& awaited, uint16_t& key,
                 uint8_t promptChar, bool& promptSeen, uint8_t mode);
// While the host holds us with XOFF: "SEIS" at (75, 25) until XON or ALT-X.
void WaitForXon(uint16_t& key);
