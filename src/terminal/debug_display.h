// The three debug terminals: the raw byte stream from the host shown as a hex dump, with
// control characters written out, or as bare glyphs, instead of being interpreted.
#pragma once
#include <cstdint>

#include "common/pstr.h"

// "ZANTO", "HEXDUMP", "Näytä CTLR-koodit", "Teletype" for types 0..3.
const char* TerminalName(int type);
// What the hex dump (type 1) and the control-code display (type 2) feed to the
// interpreter for byte b; empty for other types.
ShortStr DebugDisplayText(int type, uint8_t b);
// The display of one byte by terminalType 1..3, with the line change of debugLineChange.
void DebugDisplayByte(int type, uint8_t b);
// The debug part of the redraw: the banner with the terminal's name on row 25, plain
// rendition with auto-wrap, and for types 1 and 2 the cursor on a 4-column field.
void PrepareDebugScreen(int type);
