// The option string: words of a key letter and a value, from the default string, the
// program's directory, the environment variable ZANTO, the options files and the command
// line. Each source is applied with ParseOptionString; bad items are ignored silently.
#pragma once
#include <string>
#include <vector>

#include "common/pstr.h"

// An item b/... with a value that is no speed of the list: its text, for the notice that
// the start-up shows (Options keep the speed they had, as with any refused item).
extern ShortStr refusedSpeed;

// The defaults, applied first.
inline constexpr const char* kDefaultOptionString =
    "b/19200 a/SUOMI e/NOECHO r/1 h/C:\\SYS\\ZANTO p/N d/8 s/1 m/1 t2/ c/1 +/ZANTO.OPT N/0 -/; U/";
// At most this many words of one option string are applied.
constexpr int kMaxOptionWords = 40;

void ParseOptionString(const ShortStr& text);
// Reads the chain of options files that begins with optionsFileName; a file already read
// in the same call is not read again, so a chain that leads back ends there.
void ReadOptionsFiles();
// name stays when it is empty or names an existing entry; otherwise directory + name when
// that exists.
void LocateFile(ShortStr& name, const ShortStr& directory);
// The running program's full path in DOS form ("C:\USR\BIN\ZANTO"); empty when it cannot be
// named so.
ShortStr ProgramPath();
// The rest of the first environment string that begins with prefix (as CP437); empty when
// there is none.
ShortStr GetEnvironmentValue(const ShortStr& prefix);
// The command line as option strings: " " + each argument, in as many pieces of at most 255
// characters as it takes, so that a long command line loses nothing.
std::vector<ShortStr> CommandLineText(const std::vector<std::string>& args);
