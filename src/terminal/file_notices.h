// The I/O error notices of terminal mode's own files (capture, send, dump), which fail
// while the host's screen is up: the notice writes over row 1 and moves the cursor, and the
// key that answers it is meant for the notice, not the host. So row 1, the engine's state
// and the key that was waiting come back; ALT-X stays, to end terminal mode.
#pragma once
#include <cstdint>

// IOErrorNotice and DosCallResult so kept.
void TerminalIOErrorNotice(bool& failed);
void TerminalFileResult(uint16_t error, bool& failed);
