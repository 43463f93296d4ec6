// The printer LPT1. What it leads to comes from --lpt1=SPEC or ZANTO_LPT1: a file path
// (the output is appended to it) or "|COMMAND" (the output is piped to COMMAND, run by
// /bin/sh). Without either: "|lpr" when lpr is on the PATH, otherwise the file LPT1.PRN in
// the home directory.
//
// The printer is open for the whole run. Writing never waits: bytes are queued and a
// thread of the printer's own hands them on. A command is given its job when printing
// pauses for 2 seconds or after a form feed, so each print comes out when the user expects
// it; the next byte starts a new job. A printer that fails (a write refused, a command that
// ends with an error) never stops the program: the write after the failure reports it, once.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

constexpr uint16_t kPrinterWriteFault = 160;  // the number DOS programs showed for it

// Queues bytes for the printer, as they are (the caller ends lines with CR LF). 0, or
// kPrinterWriteFault when the printer failed since the last call or cannot take more.
uint16_t PrinterWrite(std::string_view bytes);
// Waits (at most timeoutMs) until everything queued has been handed on and the job of a
// command has ended. Used when a whole print is done, at the end of the run, and by tests.
void PrinterFlush(int timeoutMs);
// "|COMMAND" or the file path that LPT1 leads to (chosen at the first use).
std::string PrinterTarget();
// Forgets the chosen target and ends any job, so the next write looks at the options again
// (for tests, which change platformOptions.lpt1).
void ResetPrinter();
