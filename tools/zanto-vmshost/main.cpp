// zanto-vmshost: a VMS-like host for a terminal line. It talks on its standard input
// and output as a VMS system's command level does for a logged-in user.
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "demo_root.h"
#include "filespec.h"
#include "line.h"
#include "session.h"

namespace {

const char kUsage[] =
    "usage: zanto-vmshost [--root DIR] [--baud N] [--parity E|O|M|S|N] [--quota BLOCKS]\n"
    "                     [--brackets angle]\n"
    "  A VMS-like host on standard input and output (a terminal; raw mode is set here).\n"
    "  --root DIR       the directory that is DUA0:[USER] (default: a fresh copy of the demo "
    "tree)\n"
    "  --baud N         pace both directions at N bits a second, 10 bits a byte\n"
    "  --parity P       7 data bits with even, odd, mark or space parity (default N: 8 bits)\n"
    "  --quota BLOCKS   the disk quota: SHOW QUOTA reports it, no write goes beyond it (default "
    "10000)\n"
    "  --brackets angle write directories as <USER.SUB> instead of [USER.SUB]\n"
    "  --help, --version  this text; the version\n";

// A signal handler gets no argument of ours, so main leaves the address of its Line here, after
// OpenLine has saved the settings.
vmshost::Line* activeLine = nullptr;

// The terminal gets its settings back however the program ends.
void OnSignal(int signal) {
  // POSIX allows both tcsetattr and _exit in a signal handler. rawSet is false when input is no
  // terminal, so nothing is put back then; the exit status follows the shell's habit, 143 for
  // SIGTERM (15).
  if (activeLine && activeLine->rawSet) tcsetattr(activeLine->in, TCSANOW, &activeLine->saved);
  _exit(128 + signal);
}

// Accepts a whole decimal number from low to high and leaves value alone otherwise. "9600x" fails
// because end stops at the x, an empty text because end never moves, and an overflow because
// strtol sets errno, which is cleared first since strtol does not clear it.
bool ParseNumber(const char* text, long low, long high, long& value) {
  char* end = nullptr;
  errno = 0;
  long number = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || number < low || number > high) return false;
  value = number;
  return true;
}

// Null means help was asked for: the text goes to stdout with status 0. A problem goes to stderr
// with status 2.
int Usage(const char* problem) {
  if (problem) std::fprintf(stderr, "zanto-vmshost: %s\n", problem);
  std::fputs(kUsage, problem ? stderr : stdout);
  return problem ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root;
  long baud = 0;
  long quota = 10000;
  char parity = 'N';
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    std::string value;
    size_t eq = word.find('=');
    // Both --baud=9600 and --baud 9600 end up as word and value; in the second form the next
    // argument is taken whatever it looks like, so an unknown option is reported only after a
    // value was found for it.
    if (eq != std::string::npos) {
      value = word.substr(eq + 1);
      word = word.substr(0, eq);
    } else if (word != "--help" && word != "--version" && i + 1 < argc) {
      value = argv[++i];
    } else if (word != "--help" && word != "--version") {
      return Usage(("missing value for " + word).c_str());
    }
    if (word == "--help") return Usage(nullptr);
    if (word == "--version") return std::printf("zanto-vmshost (ZANTO) %s\n", ZANTO_VERSION), 0;
    if (word == "--root") {
      root = value;
    } else if (word == "--baud") {
      // Zero, the default, means no pacing and cannot be asked for, as the range starts at 50.
      if (!ParseNumber(value.c_str(), 50, 10000000, baud))
        return Usage("--baud takes 50 to 10000000");
    } else if (word == "--parity") {
      std::string letter = vmshost::UpperCase(value);
      if (letter.size() != 1 || std::string("EOMSN").find(letter[0]) == std::string::npos)
        return Usage("--parity takes E, O, M, S or N");
      parity = letter[0];
    } else if (word == "--quota") {
      if (!ParseNumber(value.c_str(), 0, 2000000000, quota))
        return Usage("--quota takes 0 to 2000000000");
    } else if (word == "--brackets") {
      if (value != "angle" && value != "square") return Usage("--brackets takes angle or square");
      vmshost::UseAngleBrackets(value == "angle");
    } else {
      return Usage(("unknown option " + word).c_str());
    }
  }

  // The demo tree is made only after all options have passed, so a mistyped one leaves no copy
  // behind.
  const bool demoCopy = root.empty();
  if (demoCopy) {
    std::string error;
    root = vmshost::MakeDemoRoot(argv[0], error);
    if (root.empty()) {
      std::fprintf(stderr, "zanto-vmshost: %s\n", error.c_str());
      return 1;
    }
  }
  char resolved[PATH_MAX];
  struct stat info;
  if (!realpath(root.c_str(), resolved) || stat(resolved, &info) != 0 || !S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "zanto-vmshost: %s is not a directory\n", root.c_str());
    return 1;
  }
  // Where the files are on the disk, so that what the host shows can be found beside it.
  std::string banner =
      "\r\n  Welcome to the ZANTO demo host, a VMS look-alike (HELP lists its commands)\r\n";
  banner += "  DUA0:[USER] is the directory " + std::string(resolved) +
            (demoCopy ? " (a fresh copy of the demo tree)" : "") + "\r\n\r\n";

  // With SIGPIPE ignored, a write to a closed pipe fails with EPIPE, which FlushLine turns into
  // hungUp, instead of killing the host.
  signal(SIGPIPE, SIG_IGN);
  vmshost::Line line;
  vmshost::OpenLine(line, STDIN_FILENO, STDOUT_FILENO, baud);
  // In time for the first output, since parity is added only when FlushLine writes.
  line.parity = parity;
  activeLine = &line;
  for (int s : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) signal(s, OnSignal);

  vmshost::Session session;
  session.line = &line;
  session.volume.root = resolved;
  session.quotaBlocks = quota;
  vmshost::BeginSession(session, banner);
  vmshost::RunSession(session);
  vmshost::FlushLine(line);
  vmshost::RestoreLine(line);
  return 0;
}
