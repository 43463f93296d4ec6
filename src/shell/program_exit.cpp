/*
 * Closes the frontend if there is one, prints the message without its outer blanks and exits with
 * the given code.
 */
#include "shell/program_exit.h"

#include <cstdio>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/frontend.h"

void PrintLineAfterExit(const ShortStr& text) {
  std::string line = Cp437ToUtf8(text.view());
  // For an all-blank text npos + 1 wraps to 0, which empties the line.
  line.erase(line.find_last_not_of(" ") + 1);
  line.erase(0, line.find_first_not_of(" ") == std::string::npos ? line.size() : line.find_first_not_of(" "));
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

void EndProgramWithMessage(const ShortStr& message, int exitCode) {
  if (frontend) frontend->Close();
  PrintLineAfterExit(message);
  std::exit(exitCode);
}
