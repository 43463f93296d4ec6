// The host file manager: the grid of the host's names with its keys, and the operations
// on host files, each a DCL command typed at the host. The main menu's "V" runs it to
// move between the host's directories (and run the user's VMS command on a chosen file);
// the receive command runs it to choose the names to fetch.
#pragma once
#include <cstdint>

#include "common/pstr.h"

// Where the names come from, by nameSource: 0 picked from the manager (on a VAX host;
// typed on another), 1 typed first (ALT-Q opens the manager), 2 the local file of names.
// caller is 'K' from the main menu, a blank from the receive command.
void AskHostName(ShortStr& name, const ShortStr& prompt, char caller, uint8_t hostType,
                 uint16_t mode);
// The plain question; a typed name replaces any selection.
void TypeHostName(ShortStr& name, const ShortStr& hint, const ShortStr& prompt);
// Runs the manager until RETURN on a file (name is that file, NameList keeps the marked
// names present in the last listing) or ALT-X (name is empty).
void HostFileManager(ShortStr& name, const ShortStr& prompt, char caller);
// A line of host names on row: the prompt, then the answer edited from default.
void PromptHostLine(uint16_t row, const ShortStr& prompt, ShortStr& answer,
                    const ShortStr& defaultText);

// The main menu's "V": the manager, then the user's VMS command (ALT-K) typed at the host
// with the chosen name. True when that command went to the host, whose answer terminal
// mode is then to show.
bool MenuHostFiles();
// ALT-H's page of the manager's keys; the cursor is left after its closing line.
void DrawHostFileHelp();

// --- ALT-M's reading of a mask, on its own for tests ---

// A DOS-style path (with "\" or "..") becomes a VMS directory in front of the file mask:
// ..\SUB\*.TXT gives [-.SUB]*.TXT; the mask is left alone otherwise.
void DosPathToVms(ShortStr& mask, const ShortStr& homeDir, char open, char close);
// The directory in front of a mask (up to "]", else ">", else ":") is taken out of it.
// Empty when there is none.
ShortStr TakeDirectory(ShortStr& mask);
