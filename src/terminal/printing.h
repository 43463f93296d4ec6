// The host's printer requests, carried out on the PC's printer (LPT1): the screen rows it
// names (request 1, and 2 with a form feed), everything shown (3, auto print, also ALT-P)
// and the printer controller (4), which passes the host's bytes to the printer unseen
// until the host ends it with ESC [ 4 i. The interpreter records the requests in
// printRequest; HandleHostByte calls these for every byte while one is in force.
#pragma once
#include <cstdint>

// The printer controller is on: received bytes go to PrinterControllerByte, not to the
// screen.
bool PrinterControllerOn();
// One received byte in printer-controller mode.
void PrinterControllerByte(uint8_t b);
// After the byte went through the interpreter (result is what it left): the rows of
// request 1 or 2, or the result byte for auto print.
void PrintAfterFeed(uint8_t result);

// b through the conversion table in force to the printer.
void PrintByte(uint8_t b);
// The held-back start of a control sequence to the printer, then empty.
void FlushPrinterBuffer();
