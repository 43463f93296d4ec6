#include "kermit_relay_edits.h"

#include <algorithm>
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

namespace {

constexpr uint8_t kMark = 0x01;
constexpr uint8_t kQuote = '#';
constexpr size_t kLongestLen = 94;  // the longest LEN a normal packet can write

// The block check of the given type (1, 2 or 3) over LEN to the end of the data.
std::string BlockCheck(int type, std::string_view counted) {
  auto put = [](unsigned x) { return static_cast<char>(32 + (x & 0x3F)); };
  if (type == 3) {  // CRC-CCITT as Kermit computes it, low bit first
    unsigned crc = 0;
    for (char c : counted) {
      crc ^= static_cast<uint8_t>(c);
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
    }
    return {put((crc >> 12) & 0x0F), put(crc >> 6), put(crc)};
  }
  unsigned sum = 0;
  for (char c : counted) sum += static_cast<uint8_t>(c);
  if (type == 2) return {put(sum >> 6), put(sum)};
  return {put(sum + ((sum & 0xC0) >> 6))};
}

// The data of a whole packet of the kind with a check of the given type; false when the
// packet is not one. The check's length is not written in the packet, so callers try each.
bool PacketData(const std::string& packet, int type, char kind, std::string& data) {
  size_t len = static_cast<uint8_t>(packet[1]) - 32u;
  size_t checkSize = static_cast<size_t>(type);
  if (packet.size() != len + 2 || packet[3] != kind || len < 2 + checkSize) return false;
  std::string_view counted(packet.data() + 1, packet.size() - 1 - checkSize);
  if (packet.compare(packet.size() - checkSize, checkSize, BlockCheck(type, counted)) != 0)
    return false;
  data = packet.substr(4, len - 2 - checkSize);
  return true;
}

// Our program's requests carry the single-character check; a client that agreed on
// another in its Initialize exchange uses that one. The name must then mean a file.
bool Request(const std::string& packet, int type, std::string& name) {
  // A prefixed character is nothing a VMS name holds.
  return PacketData(packet, type, 'R', name) && !name.empty() &&
         name.find(static_cast<char>(kQuote)) == std::string::npos;
}

std::string Rebuilt(char seq, char kind, const std::string& data, int type) {
  std::string counted;
  counted += static_cast<char>(32 + 2 + data.size() + static_cast<size_t>(type));
  counted += seq;
  counted += kind;
  counted += data;
  return static_cast<char>(kMark) + counted + BlockCheck(type, counted);
}

// A text as a packet's data: the control prefix stands for itself doubled. "" when it does
// not fit into a packet or holds what it may not (blanks separate names in a request).
std::string Encoded(const std::string& text, bool blanks) {
  std::string data;
  for (char c : text) {
    if (c < 0x20 || c >= 0x7F || (c == ' ' && !blanks)) return "";
    if (c == static_cast<char>(kQuote)) data += c;
    data += c;
  }
  return data.size() + 2 + 3 <= kLongestLen ? data : "";
}

}  // namespace

bool PacketGatherer::Feed(uint8_t byte, std::string& out) {
  if (byte == kMark) {
    out += packet;  // a mark within a packet begins the next one
    packet.assign(1, static_cast<char>(byte));
    return false;
  }
  if (packet.empty()) {
    out += static_cast<char>(byte);
    return false;
  }
  // Between the mark and the check only printable characters stand.
  bool printable = byte >= 0x20 && byte < 0x7F;
  if (!printable) {
    out += packet;
    out += static_cast<char>(byte);
    packet.clear();
    return false;
  }
  packet += static_cast<char>(byte);
  size_t len = static_cast<uint8_t>(packet[1]) - 32u;
  if (len < 3 || len > kLongestLen) {  // an extended header or no packet
    out += packet;
    packet.clear();
    return false;
  }
  return packet.size() == len + 2;
}

void KermitRequestFilter::Typed(uint8_t byte, std::string& out) {
  if (!gather.Feed(byte, out)) return;
  std::string& packet = gather.packet;
  if (packet[3] == 'F' && fileComing) {
    std::string name;
    for (int type = 1; type <= 3 && name.empty(); ++type)
      if (!PacketData(packet, type, 'F', name)) name.clear();
    fileComing(name);
  }
  for (int type = 1; type <= 3 && translate; ++type) {
    std::string name, path, data;
    if (!Request(packet, type, name) || !translate(name, path) ||
        (data = Encoded(path, false)).empty())
      continue;
    out += Rebuilt(packet[2], 'R', data, type);
    packet.clear();
    return;
  }
  out += packet;
  packet.clear();
}

std::string KermitErrorEdit::Pass(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    if (!gather.Feed(static_cast<uint8_t>(c), out)) continue;
    std::string& packet = gather.packet;
    std::string text, data;
    for (int type = 1; type <= 3 && packet[3] == 'E' && reason; ++type) {
      if (!PacketData(packet, type, 'E', text)) continue;
      std::string instead = reason();
      if (!instead.empty() && !(data = Encoded(instead, true)).empty())
        packet = Rebuilt(packet[2], 'E', data, type);
      break;
    }
    out += packet;
    packet.clear();
  }
  return out;
}

std::string KermitErrorEdit::Release() {
  std::string out;
  out.swap(gather.packet);
  return out;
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
  } else if (awaiting == AwaitedAnswer::ServerReady &&
             held.find(kKermitServerReady) != std::string::npos) {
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
