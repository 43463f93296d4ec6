// Ending the program from inside start-up (a missing KBD.ZNT, no memory for the screen):
// the message is written on its own line where the user sees it after the program has
// given the terminal back. Lines that belong on stderr at the end (a state that could not
// be written) wait here until then.
#pragma once
#include <string>
#include <vector>

#include "common/pstr.h"

[[noreturn]] void EndProgramWithMessage(const ShortStr& message, int exitCode = 0);
// Writes a CP437 text as a line on the user's normal screen (after the frontend closed).
void PrintLineAfterExit(const ShortStr& text);

// A line (UTF-8, without its line end) for stderr once the terminal is given back.
void TellAfterExit(const std::string& line);
// The lines told so far, oldest first; they are forgotten here.
std::vector<std::string> TakeLinesToldAfterExit();
// Writes the lines told on stderr and forgets them; called after the frontend closed.
void PrintLinesToldAfterExit();
