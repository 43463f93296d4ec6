// Row 25 of terminal mode: the print state at its left, the file flags R and W, "SEIS"
// while the host holds us with XOFF, and the prompts that write over the row and put it
// back. statusSave in terminalState keeps the row as the flags last left it.
#pragma once
#include "common/pstr.h"

inline constexpr const char* kTerminalBanner = " P\x84\x84te-emulointi.  (APUA = ALT-H) ";

// The print request's text at column 1 when it changed; a GS's request for the
// vector-graphics mode (bit 15) turns that mode on.
void ShowPrintState();
// What row 25 shows is redrawn at the next look (ShowPrintState, the main loop's check of
// the host's XOFF) whatever the print request and the XOFF are: the states taken as shown
// are ones they never have.
void ForceStatusRedraw();
// "SEIS" at column 75 while the host's XOFF holds us.
void ShowHostXoff();
// "R" (sending) and "W" or "w" (capturing, as received or as shown) at columns 73 and 74.
void ShowFileFlags();
// Writes text at column 1 of row 25 in reverse video, waits for a key into lastKey, then
// restores the first 30 cells of row 25.
void StatusPrompt(const ShortStr& text);
// The prompt on row 25 and a choice 1, 2 or 3; 0 when cancelled (0 or ALT-X).
int AskChoice(const ShortStr& prompt);
