// Ending the program from inside start-up (a missing KBD.ZNT, no memory for the screen):
// the message is written on its own line where the user sees it after the program has
// given the terminal back.
#pragma once
#include "common/pstr.h"

[[noreturn]] void EndProgramWithMessage(const ShortStr& message, int exitCode = 0);
// Writes a CP437 text as a line on the user's normal screen (after the frontend closed).
void PrintLineAfterExit(const ShortStr& text);
