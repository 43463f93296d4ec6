// What the relay changes in the commands typed at C-Kermit's prompt.
//
// VMS Kermit takes SET FILE NAMING UNTRANSLATED; C-Kermit does not know it, and its
// keyword parser rejects NAMING as soon as it is typed, leaving "SET FILE " on its command
// line so that the next command fails too. C-Kermit's command for the same meaning is SET
// FILE NAMES LITERAL. A line that could still become that command is therefore held back
// (and echoed here) until it is complete; every other line goes to C-Kermit byte by byte
// as typed, with its completion, help and editing untouched.
#pragma once

#include <cstdint>
#include <string>

namespace vmshost {

inline constexpr const char* kVmsNamingCommand = "SET FILE NAMING UNTRANSLATED";
inline constexpr const char* kKermitNamingCommand = "SET FILE NAMES LITERAL\r";

struct KermitCommandFilter {
  std::string held;         // bytes of the line held back so far, echoed by us
  bool atLineStart = true;  // nothing of the current line has gone to C-Kermit yet

  // One typed byte: appends what goes to C-Kermit and what we echo ourselves. Returns
  // true when the held line was the VMS command and was replaced by C-Kermit's.
  bool Typed(uint8_t byte, std::string& toKermit, std::string& echo);
};

}  // namespace vmshost
