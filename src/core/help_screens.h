// The help texts of the file managers and of terminal mode, drawn over whatever the
// caller left on the screen (callers clear it first when they want a clean page).
#pragma once

void DrawLocalFileHelp();
void DrawHostFileHelp();
void DrawTerminalHelp();
