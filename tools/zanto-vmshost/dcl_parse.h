// A DCL command line cut into its verb, parameters and qualifiers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vmshost {

struct Qualifier {
  std::string name;  // upper case, as typed (abbreviated), without "/" and "NO"
  bool negated = false;
  bool hasValue = false;
  std::string value;  // upper case; outer parentheses removed
};

struct CommandLine {
  std::string verb;  // upper case
  std::vector<std::string> params;
  std::vector<Qualifier> qualifiers;  // wherever they were written
};

// Parameters are separated by blanks or commas; "/" begins a qualifier; parentheses keep a
// value with blanks together. False on unbalanced parentheses.
bool ParseCommandLine(std::string_view line, CommandLine& command);

// DCL's abbreviation rule: a word names the keyword when it is at least `minLength`
// characters long and the keyword begins with it.
bool Abbreviates(std::string_view word, std::string_view keyword, size_t minLength);

// Qualifiers a command accepts.
struct QualifierDef {
  const char* name;
  size_t minLength;
};

// Checks every qualifier against `defs`; on an unknown one returns false with `bad` set to
// how it was written.
bool CheckQualifiers(const CommandLine& command, const std::vector<QualifierDef>& defs,
                     std::string& bad);

// The qualifier of that keyword, or nullptr.
const Qualifier* FindQualifier(const CommandLine& command, const QualifierDef& def);

}  // namespace vmshost
