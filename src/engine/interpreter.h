// The control and escape sequence interpreter: one byte at a time from the host (FeedChar)
// or from the program (FeedString). Every byte sequence is valid input.
#pragma once
#include <cstdint>

// Runs one byte; returns the result byte: the CP437 glyph printed; 7, 8, 9, 10 or 13 for
// BEL, BS, HT, LF/VT/FF and CR; 0Eh for SUB; 0 otherwise.
uint8_t Interpret(uint8_t b);

// RIS (ESC c) and DECSTR (CSI ! final).
void FullReset();
void SoftReset();
