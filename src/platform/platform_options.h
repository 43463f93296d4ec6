// What the platform's own command-line words (--com1=LINE, --lpt1=SPEC, --drive=X:DIR,
// --display=...) and their environment variables (ZANTO_COM1 ..., ZANTO_LPT1,
// ZANTO_DISPLAY) chose. Filled by the start-up before the option strings are parsed;
// read by the line, the printer, the DOS file services and the frontend selection.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct PlatformOptions {
  std::string com[4];     // LINE for COM1..COM4; empty: the default /dev/ttyS0../dev/ttyS3
  std::string lpt1;       // file path or "|COMMAND"; empty: the default
  std::string display;    // "tty", "sdl", "headless"; empty: tty
  std::vector<std::pair<char, std::string>> drives;  // extra drive letters and their directories
};

extern PlatformOptions platformOptions;
