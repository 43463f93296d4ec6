// The byte-level dialogue with the host's command line: DCL commands typed through the
// line, the host's answer read back from the receive ring a byte and a line at a time.
// The host echoes what it is sent, ends every output line with a carriage return and
// every command's output with a NUL. Nothing read here is shown by the terminal engine.
// ALT-X is the only way out of every wait, or a line that is lost (its notice is shown
// until ESC, see LineLostEndsWait); lastKey then holds ALT-X.
#pragma once
#include <cstdint>

#include "common/pstr.h"
#include "core/ui.h"

// "$-.0-9:;<>A-Z[]_a-z": names, directories and quotas (blanks and commas drop out).
const CharSet& HostLineChars();
// Every byte from blank to FFh: the size and date line of a listing.
const CharSet& SizeLineChars();

constexpr uint8_t kCtrlY = 0x19;

// The next byte from the ring; b starts as a blank and stays one when ALT-X ends the wait.
void WaitHostByte(uint8_t& b);
// The bytes up to a NUL or a carriage return, those in allowed kept (255 at most);
// last is the byte that ended the line (a blank after ALT-X).
void ReadHostLine(ShortStr& line, const CharSet& allowed, uint8_t& last);
// Types command and reads its echo up to the line feed, and the carriage return that the
// host's answer begins with.
void SendHostCommand(const ShortStr& command);
// SendHostCommand, then everything up to the NUL after the output.
void RunHostCommand(const ShortStr& command);
// CTRL-Y, then the host's output read until the line has been quiet for a while.
void InterruptHost();
// A short pause with the screen brought up to date first.
void HostPause(int ms);
