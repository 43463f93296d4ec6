#include "kermit_relay_edits.h"

#include <cctype>

namespace vmshost {

namespace {

constexpr const char* kNamingStem = "SET FILE NAMI";
constexpr size_t kHoldLimit = 4096;  // an answer that never comes is let through as it is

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

std::string Trimmed(std::string_view text) {
  std::string out = Normalized(text);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool CouldBecomeVmsCommand(std::string_view line) {
  std::string text = Normalized(line);
  std::string whole = std::string(kVmsNamingCommand) + " ";
  return !text.empty() && text.size() <= whole.size() && whole.compare(0, text.size(), text) == 0;
}

// SERVER as C-Kermit takes it: SERV, SERVE or SERVER.
bool IsServerCommand(std::string_view line) {
  std::string text = Trimmed(line);
  return text.size() >= 4 && std::string_view("SERVER").substr(0, text.size()) == text;
}

// Takes back our echo of the held bytes, so that C-Kermit's own echo stands alone.
void Unecho(const std::string& held, std::string& echo) {
  for (size_t i = 0; i < held.size(); ++i) echo += "\b \b";
}

}  // namespace

TypedLine KermitCommandFilter::Typed(uint8_t byte, std::string& toKermit, std::string& echo) {
  char c = static_cast<char>(byte);
  bool holding = !held.empty();
  if (c == '\r') {
    std::string typed = line;
    line.clear();
    if (holding && Trimmed(held) == kVmsNamingCommand) {
      held.clear();
      echo += "\r\n";
      toKermit += kKermitNamingCommand;
      return TypedLine::NamingReplaced;
    }
    Unecho(held, echo);
    toKermit += held + "\r";
    held.clear();
    atLineStart = true;
    return IsServerCommand(typed) ? TypedLine::ServerStarted : TypedLine::Passed;
  }
  if (byte == 0x7F || byte == 0x08) {
    if (!line.empty()) line.pop_back();
  } else if (byte == 0x15) {
    line.clear();
  } else {
    line += c;
  }
  if (!atLineStart && !holding) {
    toKermit += c;
    return TypedLine::Passed;
  }
  if (holding && (byte == 0x7F || byte == 0x08)) {
    held.pop_back();
    echo += "\b \b";
    return TypedLine::Passed;
  }
  if (holding && byte == 0x15) {  // CTRL-U
    Unecho(held, echo);
    held.clear();
    return TypedLine::Passed;
  }
  // From "SET FILE NAMI" on no C-Kermit command can follow, so the line is held whatever
  // comes, and the typist may still correct it into the VMS command.
  bool committed = holding && Normalized(held).rfind(kNamingStem, 0) == 0;
  bool printable = byte >= 0x20 && byte < 0x7F;
  bool leadingBlank = !holding && c == ' ';
  if (printable && (committed || (!leadingBlank && CouldBecomeVmsCommand(held + c)))) {
    held += c;
    echo += c;
    return TypedLine::Passed;
  }
  if (committed) return TypedLine::Passed;  // other control characters mean nothing there
  // Not that command: C-Kermit gets the line as typed and echoes it itself.
  Unecho(held, echo);
  toKermit += held;
  toKermit += c;
  held.clear();
  atLineStart = false;
  return TypedLine::Passed;
}

void KermitAnswerFilter::Await(AwaitedAnswer answer) {
  awaiting = answer;
  held.clear();
}

std::string KermitAnswerFilter::Pass(std::string_view bytes) {
  if (awaiting == AwaitedAnswer::None) return std::string(bytes);
  held.append(bytes);
  std::string shown;
  size_t prompt = held.find('>');
  if (awaiting == AwaitedAnswer::NewPrompt && prompt != std::string::npos) {
    // From the prompt's CR on: the new prompt is all the program sees of it.
    size_t cr = held.rfind('\r', prompt);
    shown = held.substr(cr == std::string::npos ? 0 : cr);
  } else if (awaiting == AwaitedAnswer::ServerReady && held.find(kKermitServerReady) != std::string::npos) {
    size_t at = held.find(kKermitServerReady);
    shown = held.substr(0, at) + held.substr(at + std::string_view(kKermitServerReady).size());
  } else if (prompt != std::string::npos || held.size() >= kHoldLimit) {
    shown = held;  // not the answer awaited (SERVER refused, say): as it came
  } else {
    return "";
  }
  awaiting = AwaitedAnswer::None;
  held.clear();
  return shown;
}

std::string KermitAnswerFilter::Release() {
  std::string out = held;
  held.clear();
  awaiting = AwaitedAnswer::None;
  return out;
}

}  // namespace vmshost
