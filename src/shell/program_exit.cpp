/*
 * Collects closing messages and prints them once the terminal has been given back. Told lines wait
 * in one shared list, which is emptied on its first use, so a second print writes nothing. Both
 * print paths first ask whether their stream leads to a terminal that has hung up.
 */
#include "shell/program_exit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/cp437.h"
#include "platform/frontend.h"

namespace {

std::vector<std::string> toldLines;

// A terminal that hung up is not written to: the lines would go nowhere, or block.
bool GoesToLostTerminal(int fd) {
  if (frontend == nullptr || !frontend->TerminalLost()) return false;
  struct stat out, in;
  if (fstat(fd, &out) != 0) return true;
  if (!S_ISCHR(out.st_mode)) return false;  // a file or a pipe still takes it
  // A character device counts as lost when stdin cannot show that it is a different one.
  return fstat(STDIN_FILENO, &in) != 0 || !S_ISCHR(in.st_mode) || in.st_rdev == out.st_rdev;
}

}  // namespace

void PrintLineAfterExit(const ShortStr& text) {
  if (GoesToLostTerminal(STDOUT_FILENO)) return;
  std::string line = Cp437ToUtf8(text.view());
  // For blank text npos + 1 wraps to 0, so an empty line is printed.
  line.erase(line.find_last_not_of(" ") + 1);
  line.erase(0, line.find_first_not_of(" ") == std::string::npos ? line.size()
                                                                 : line.find_first_not_of(" "));
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

void TellAfterExit(const std::string& line) { toldLines.push_back(line); }

std::vector<std::string> TakeLinesToldAfterExit() { return std::exchange(toldLines, {}); }

void PrintLinesToldAfterExit() {
  // Taken before the check, so a lost terminal drops the lines too.
  std::vector<std::string> lines = TakeLinesToldAfterExit();
  if (GoesToLostTerminal(STDERR_FILENO)) return;
  for (const std::string& line : lines) std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

void EndProgramWithMessage(const ShortStr& message, int exitCode) {
  if (frontend) frontend->Close();
  PrintLineAfterExit(message);
  PrintLinesToldAfterExit();
  std::exit(exitCode);
}
