// The telnet side of a telnet: line (RFC 854): data with IAC doubled, option negotiation
// that agrees to binary and suppress-go-ahead both ways, accepts the server's echo and
// refuses everything else. Commands and subnegotiations never reach the data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace telnet {
constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, BRK = 243,
                  SE = 240;
constexpr uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;
}  // namespace telnet

struct TelnetCodec {
  enum class State : uint8_t { Data, Iac, Option, Sub, SubIac };
  State state = State::Data;
  uint8_t pendingVerb = 0;  // DO, DONT, WILL or WONT, its option byte still to come
  bool lastWasCr = false;
  // Per option: ours (we WILL) and the server's (it WILLs), and whether we asked.
  bool local[256] = {}, remote[256] = {};
  bool localAsked[256] = {}, remoteAsked[256] = {};

  // The offers made when the connection opens.
  std::string Greeting();
  // Decodes raw bytes in place; returns the data count; replies go to out.
  size_t Decode(uint8_t* buf, size_t n, std::string& out);
  void Encode(uint8_t byte, std::string& out) const;
  static void EncodeBreak(std::string& out);

 private:
  void Negotiate(uint8_t verb, uint8_t option, std::string& out);
};
