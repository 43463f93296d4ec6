// The spine of the program: start-up with every option source in its order, the main menu
// that runs each subsystem to its end, and the shut-down.
#pragma once
#include <string>
#include <vector>

#include "common/pstr.h"

// The end message that ShutDown leaves on the screen (and the program prints once more on
// the user's own screen after giving it back).
inline constexpr const char* kEndMessage =
    "              ZANTO lopetettu normaalisti.               ";

// date: the build date as day.month.year; name: "ZANTO"; args: the command line without the
// program name and without the platform's "--" words.
void StartUp(const ShortStr& date, const ShortStr& name, const std::vector<std::string>& args);
// The shell unit's start values: those of the saved state (InitSavedState), the state
// file's target not yet found and no refused speed. Used by the main program before StartUp and by
// tests.
void InitShellUnit();
void MainMenu();
void ShutDown();

// The main menu's "=" and ".": startDirectory := the current directory, and back to it;
// an error is shown by the I/O error notice.
void ReadStartDirectory();
void ChangeToStartDirectory();

// The engine's 7-bit set from savedState.usAscii, with its text in alphabetText.
void SelectAlphabet();
// The build date of this program as day.month.year ("22.12.2026").
ShortStr BuildDate();
