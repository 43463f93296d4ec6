// The terminal's screen around its commands and between its visits: saved into the ring
// with the engine's state, and drawn again from there with row 25.
#pragma once

// The redraw of a visit: the screen image at ringPos, the engine state, row 25.
void RedrawTerminal();
// Saves the 24 rows into the ring at ringPos and the engine state into savedState.
void SaveTerminalScreen();
