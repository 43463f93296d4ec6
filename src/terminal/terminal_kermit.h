// Kermit from terminal mode: ALT-Y finishes the host's server, ALT-V sends a file as text.
#pragma once
#include "common/pstr.h"

// Terminal mode's ALT-Y: the host's Kermit server is asked to finish; lastKey is then 0,
// or ALT-X when that ended it.
void FinishFromTerminal();
// Terminal mode's ALT-V: asks for the name (the last one offered) on row 25 and sends the
// file or files as text (SendFromTerminal); the terminal screen comes back unless ALT-X.
void AskAndSendFromTerminal();
// The send of ALT-V once the name is known: PC-to-host conversion for the transfer and
// host-to-PC again after it, NameList neither used nor changed.
void SendFromTerminal(const ShortStr& name);
