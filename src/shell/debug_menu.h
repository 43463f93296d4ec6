// The debug-terminal menu (main-menu key "D"): picks a terminal type and holds the two
// settings of the debug terminals.
#pragma once
#include <cstdint>

// 0..3 to start that terminal type, -1 after ALT-X, -2 after "0".
int16_t DebugTerminalMenu();
