// Terminal mode: bytes from the host to the screen through the engine, keys to the host,
// row 25 as the status line (status_line.h), the scrollback view and the ALT commands
// (terminal_commands.h). Its state is program-wide (terminal_state.h), so that the next
// visit and the state file find it.
#pragma once
#include <cstdint>

// Runs terminal mode of type 0 (normal) or 1..3 (the debug terminals) until ALT-X; lastKey
// is ALT-X on return.
void TerminalMode(int type);
// One received byte (or one echoed key) through the slow path.
void HandleHostByte(uint8_t b);
