/*
 * Decides which line each COM port gets and turns its text into a Line. SerialLineSpec picks the
 * text for a port, ParseLineSpec splits it into a LineSpec, and MakeLine builds the matching
 * object from that. CheckLineSpecs runs the first two over ports 1 to 4 and words the first error
 * for the user. Parsing looks at syntax alone: whether a host or service exists shows when the
 * line is opened.
 */
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/platform_options.h"
#include "serial/port/line.h"
#include "serial/serial.h"

namespace {
// Printed on the user's own terminal before the program takes it over, hence UTF-8.
const char kLineKinds[] = "laitepolku, tcp:KONE:PORTTI, telnet:KONE[:PORTTI] tai exec:KOMENTO";

bool ValidPort(const std::string& port) {
  // The length limit keeps std::stol below from overflowing a 64-bit long, which would throw.
  if (port.empty() || port.size() > 15) return false;
  bool digits = true;
  for (unsigned char c : port) {
    if (!std::isdigit(c)) digits = false;
    if (!std::isalnum(c) && c != '-') return false;
  }
  if (!digits) return true;  // a service name such as "telnet"
  long n = std::stol(port);
  return n >= 1 && n <= 65535;
}

// HOST:PORT, HOST may be [v6-address]; PORT may be left out where defaultPort is given.
bool SplitHostPort(const std::string& rest, const char* defaultPort, std::string& host,
                   std::string& port) {
  size_t colon;
  if (!rest.empty() && rest[0] == '[') {
    size_t close = rest.find(']');
    if (close == std::string::npos) return false;
    // For "[::1]:23" close is 4, so host is "::1" and the colon is at 5; for "[::1]" the colon is
    // npos and the default port applies.
    host = rest.substr(1, close - 1);
    if (close + 1 == rest.size()) {
      colon = std::string::npos;
    } else if (rest[close + 1] == ':') {
      colon = close + 1;
    } else {
      return false;
    }
  } else {
    colon = rest.rfind(':');
    host = rest.substr(0, colon);
    // An IPv6 address without brackets is refused: its last group could not be told from a port.
    if (host.find(':') != std::string::npos) return false;
  }
  if (colon == std::string::npos) {
    if (!defaultPort) return false;
    port = defaultPort;
  } else {
    // "KONE:" gives an empty port here, not the default one, and ValidPort refuses it.
    port = rest.substr(colon + 1);
  }
  if (host.empty()) return false;
  for (unsigned char c : host)
    if (std::isspace(c) || std::iscntrl(c)) return false;
  return ValidPort(port);
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}
}  // namespace

bool ParseLineSpec(const std::string& text, LineSpec& spec, std::string& message) {
  spec = LineSpec{};
  // message takes a copy, so why may point into a string that is about to go, as it does for
  // kLineKinds below.
  auto bad = [&](const char* why) {
    message = why;
    return false;
  };
  if (StartsWith(text, "tcp:")) {
    spec.kind = LineKind::Tcp;
    if (!SplitHostPort(text.substr(4), nullptr, spec.host, spec.port))
      return bad("odotettiin tcp:KONE:PORTTI");
    return true;
  }
  if (StartsWith(text, "telnet:")) {
    spec.kind = LineKind::Telnet;
    if (!SplitHostPort(text.substr(7), "23", spec.host, spec.port))
      return bad("odotettiin telnet:KONE[:PORTTI]");
    return true;
  }
  if (StartsWith(text, "exec:")) {
    spec.kind = LineKind::Exec;
    spec.command = text.substr(5);
    if (spec.command.find_first_not_of(" \t") == std::string::npos)
      return bad("exec: vaatii komennon");
    return true;
  }
  if (text.empty()) return bad("tyhj\u00e4 linja");
  // A relative path needs its "./" or "../", so a mistyped prefix such as "tpc:" is an error and
  // not a file name.
  if (text[0] != '/' && !StartsWith(text, "./") && !StartsWith(text, "../")) {
    std::string why = std::string("odotettiin ") + kLineKinds;
    return bad(why.c_str());
  }
  spec.kind = LineKind::Device;
  spec.path = text;
  return true;
}

std::unique_ptr<Line> MakeLine(const LineSpec& spec) {
  switch (spec.kind) {
    case LineKind::Device: return MakeDeviceLine(spec.path);
    case LineKind::Tcp: return MakeTcpLine(spec.host, spec.port, false);
    case LineKind::Telnet: return MakeTcpLine(spec.host, spec.port, true);
    case LineKind::Exec: return MakeExecLine(spec.command);
  }
  return nullptr;
}

// Letters outside ASCII are single bytes here, unlike in ParseLineSpec's UTF-8 messages.
std::string ErrnoReason(int err) {
  // clang-format off
  switch (err) {
    case ENOENT: case ENODEV: case ENXIO: return "ei l\x94ydy";
    case EACCES: case EPERM: return "ei k\x84ytt\x94oikeutta";
    case EBUSY: return "varattu";
    case ECONNREFUSED: return "yhteys torjuttiin";
    case ETIMEDOUT: return "ei vastausta";
    case EHOSTUNREACH: case ENETUNREACH: case ENETDOWN: return "ei tavoitettavissa";
    case ECONNRESET: case EPIPE: case EIO: return "yhteys katkesi";
    default: return "virhe " + std::to_string(err);
  }
  // clang-format on
}

// The option wins over the environment, and an empty value counts as not given. Port 2 looks at
// com[1], then ZANTO_COM2, then falls back to /dev/ttyS1.
std::string SerialLineSpec(uint16_t port) {
  port = std::clamp<uint16_t>(port, 1, 4);
  const std::string& given = platformOptions.com[port - 1];
  if (!given.empty()) return given;
  std::string var = "ZANTO_COM" + std::to_string(port);
  if (const char* env = getenv(var.c_str()); env && *env) return env;
  return "/dev/ttyS" + std::to_string(port - 1);
}

bool CheckLineSpecs(std::string& message) {
  for (uint16_t port = 1; port <= 4; ++port) {
    std::string text = SerialLineSpec(port);
    LineSpec spec;
    std::string why;
    if (ParseLineSpec(text, spec, why)) continue;
    // The default path always parses, so a bad text came from the option or, failing that, the
    // variable.
    bool fromOption = !platformOptions.com[port - 1].empty();
    message = (fromOption ? "--com" + std::to_string(port) + "="
                          : "ZANTO_COM" + std::to_string(port) + "=") +
              text + ": " + why;
    return false;
  }
  return true;
}
