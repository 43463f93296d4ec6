// Kermit transfers without anyone at the screen: the program's state, engine and line set
// up on the headless display, as zanto-kermit, the benchmarks and the in-process tests use
// them. The failure notices get their ESC by themselves.
#pragma once
#include <string>

#include "platform/headless.h"

struct ScriptedLine {
  std::string line;  // the LINE of COM1 (see the serial driver)
  int dataBits = 8;
  char parity = 'N';
  uint8_t hostType = 1;  // 0 VAX, 1 muut
  char conversionMode = '1';
};

// Sets up the program on display and opens the line. Reopening with another line closes
// the previous one first.
void StartScriptedTransfers(HeadlessFrontend& display, const ScriptedLine& settings);
void StopScriptedTransfers();
// What the display does when its script runs dry (StartScriptedTransfers installs it
// unless the display has its own, which may call it).
void AnswerNotices();
// Reads the line until text has come; false on ALT-X.
bool WaitForText(const std::string& text);
