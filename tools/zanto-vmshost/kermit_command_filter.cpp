#include "kermit_command_filter.h"

#include <cctype>
#include <string_view>

namespace vmshost {

namespace {

constexpr const char* kNamingStem = "SET FILE NAMI";

// Upper case, runs of blanks as one, leading blanks dropped.
std::string Normalized(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

bool CouldBecomeVmsCommand(std::string_view line) {
  std::string text = Normalized(line);
  std::string whole = std::string(kVmsNamingCommand) + " ";
  return !text.empty() && text.size() <= whole.size() && whole.compare(0, text.size(), text) == 0;
}

bool IsVmsCommand(std::string_view line) {
  std::string text = Normalized(line);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text == kVmsNamingCommand;
}

// Takes back our echo of the held bytes, so that C-Kermit's own echo stands alone.
void Unecho(const std::string& held, std::string& echo) {
  for (size_t i = 0; i < held.size(); ++i) echo += "\b \b";
}

}  // namespace

bool KermitCommandFilter::Typed(uint8_t byte, std::string& toKermit, std::string& echo) {
  char c = static_cast<char>(byte);
  bool holding = !held.empty();
  if (!atLineStart && !holding) {
    toKermit += c;
    if (c == '\r') atLineStart = true;
    return false;
  }
  if (holding && c == '\r' && IsVmsCommand(held)) {
    held.clear();
    echo += "\r\n";
    toKermit += kKermitNamingCommand;
    return true;
  }
  if (holding && (byte == 0x7F || byte == 0x08)) {
    held.pop_back();
    echo += "\b \b";
    return false;
  }
  if (holding && byte == 0x15) {  // CTRL-U
    Unecho(held, echo);
    held.clear();
    return false;
  }
  // From "SET FILE NAMI" on no C-Kermit command can follow, so the line is held whatever
  // comes, and the typist may still correct it into the VMS command.
  bool committed = holding && Normalized(held).rfind(kNamingStem, 0) == 0;
  bool printable = byte >= 0x20 && byte < 0x7F;
  bool leadingBlank = !holding && c == ' ';
  if (printable && (committed || (!leadingBlank && CouldBecomeVmsCommand(held + c)))) {
    held += c;
    echo += c;
    return false;
  }
  if (committed && c != '\r') return false;  // other control characters mean nothing there
  // Not that command: C-Kermit gets the line as typed and echoes it itself.
  Unecho(held, echo);
  toKermit += held;
  toKermit += c;
  held.clear();
  atLineStart = c == '\r';
  return false;
}

}  // namespace vmshost
