// What the platform's own command-line words (--com1=LINE, --lpt1=SPEC, --drive=X:DIR,
// --display=..., --kermit=...) and their environment variables (ZANTO_COM1 ..., ZANTO_LPT1,
// ZANTO_DISPLAY, ZANTO_KERMIT) chose. Filled by the start-up before the option strings are parsed;
// read by the line, the printer, the DOS file services and the frontend selection.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct PlatformOptions {
  std::string com[4];   // LINE for COM1..COM4; empty: the default /dev/ttyS0../dev/ttyS3
  std::string lpt1;     // file path or "|COMMAND"; empty: the default
  std::string display;  // "tty", "sdl", "headless"; empty: tty
  std::string kermit;   // "classic" or "fast"; empty: fast
  std::vector<std::pair<char, std::string>> drives;  // extra drive letters and their directories
};

extern PlatformOptions platformOptions;

// Takes the platform's own words (those beginning with "--") out of args and fills
// platformOptions from them, after the environment variables ZANTO_COM1 ... ZANTO_COM4,
// ZANTO_LPT1, ZANTO_DISPLAY and ZANTO_KERMIT (the words win). Returns false with a one-line message
// for a word it does not know or a value it cannot use. --help and --version are only reported
// through the two flags.
struct PlatformWords {
  bool help = false;
  bool version = false;
};
bool TakePlatformWords(std::vector<std::string>& args, PlatformWords& words, std::string& message);
// --kermit=classic|fast and ZANTO_KERMIT: false with a one-line message for another word.
bool SetKermitWord(std::string_view value, std::string& message);
