// Terminal mode's command keys (character 0, scan code not 0): one table from key word to
// operation, beside the help page of ALT-H that lists them. A command leaves in lastKey
// the key that ended it: 0 for done, ALT-X to end terminal mode, another key to be handled
// as input by the main loop.
#pragma once
#include <cstdint>

// Carries out the command of key; keys without a command just clear lastKey.
void RunTerminalCommand(uint16_t key);
// ALT-H's page of the commands (the keyboard table's page goes below it).
void DrawTerminalHelp();
