// The tty frontend: the program's 80 x 25 screen in the user's own terminal, on ncursesw.
// It takes over the terminal (alternate screen, raw mode) and gives it back on every way
// out: a normal end, SIGINT, SIGTERM, SIGHUP, a fatal signal, exit().
#pragma once
#include "platform/frontend.h"

// The frontend; Open() fails with a one-line message when stdin or stdout is not a
// terminal.
Frontend* TtyFrontend();
