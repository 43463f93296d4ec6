// The screen dumps of terminal mode: lines of the scrollback ring written to the capture
// file as text, trailing blanks removed and CR LF after each, whatever the capture mode.
#pragma once
#include <cstdint>

// Writes the lines from fromPos up to the end of the screen image that starts at
// screenPos (ring positions). Rings the bell when no capture file is open. lastKey: a key
// pressed meanwhile, or ALT-X.
void DumpToCapture(uint16_t fromPos, uint16_t screenPos);

// ALT-D: the screen as shown (after scrolling back, the viewed one).
void DumpScreenCommand();
// ALT-E: from the viewed position to the last line of the live screen.
void DumpScrollbackCommand();
