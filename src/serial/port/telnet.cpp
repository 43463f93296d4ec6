/*
 * Separates telnet's commands from the data in both directions. Greeting offers the options and
 * marks them as asked; Decode then runs each received byte through a state machine and hands
 * option commands to Negotiate, which updates the tables and appends any reply. Encode and Decode
 * consult those tables to see whether a CR is padded with NUL. The state outlives each call, so a
 * sequence may be split between two reads.
 */
#include "serial/port/telnet.h"

using namespace telnet;

namespace {
bool WeWill(uint8_t option) { return option == kBinary || option == kSuppressGoAhead; }
// Echo is accepted from the server but never offered by us.
bool TheyMay(uint8_t option) {
  return option == kBinary || option == kSuppressGoAhead || option == kEcho;
}
void Say(std::string& out, uint8_t verb, uint8_t option) {
  out.push_back(char(IAC));
  out.push_back(char(verb));
  out.push_back(char(option));
}
}  // namespace

std::string TelnetCodec::Greeting() {
  std::string out;
  for (uint8_t option : {kBinary, kSuppressGoAhead}) {
    // Marked so that the server's DO or WILL is taken as the answer and not answered again.
    localAsked[option] = remoteAsked[option] = true;
    Say(out, WILL, option);
    Say(out, DO, option);
  }
  return out;
}

// Replies only when an option's state changes, so two sides never loop on each other.
void TelnetCodec::Negotiate(uint8_t verb, uint8_t option, std::string& out) {
  switch (verb) {
    case DO:
      if (WeWill(option)) {
        // After Greeting, DO 0 is only recorded; without an offer of ours it gets WILL 0 back, and
        // a repeated DO 0 gets silence.
        if (!local[option] && !localAsked[option]) Say(out, WILL, option);
        local[option] = true;
      } else {
        Say(out, WONT, option);
      }
      localAsked[option] = false;
      break;
    case DONT:
      // A DONT that refuses our offer finds local still false and needs no reply.
      if (local[option] && !localAsked[option]) Say(out, WONT, option);
      local[option] = false;
      localAsked[option] = false;
      break;
    case WILL:
      if (TheyMay(option)) {
        if (!remote[option] && !remoteAsked[option]) Say(out, DO, option);
        remote[option] = true;
      } else {
        Say(out, DONT, option);
      }
      remoteAsked[option] = false;
      break;
    case WONT:
      if (remote[option] && !remoteAsked[option]) Say(out, DONT, option);
      remote[option] = false;
      remoteAsked[option] = false;
      break;
  }
}

size_t TelnetCodec::Decode(uint8_t* buf, size_t n, std::string& out) {
  // kept never passes i, so writing in place cannot overwrite unread bytes.
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = buf[i];
    switch (state) {
      case State::Data:
        if (b == IAC) {
          state = State::Iac;
          break;
        }
        // Outside binary mode a bare CR comes as CR NUL.
        if (b == 0 && lastWasCr && !remote[kBinary]) {
          lastWasCr = false;
          break;
        }
        lastWasCr = b == '\r';
        buf[kept++] = b;
        break;
      case State::Iac:
        if (b == IAC) {
          lastWasCr = false;
          buf[kept++] = b;
          state = State::Data;
        } else if (b == SB) {
          state = State::Sub;
        } else if (b >= WILL) {
          // b is 251 to 254 here, since 255 and 250 were taken above.
          pendingVerb = b;
          state = State::Option;
        } else {
          state = State::Data;  // NOP, GA, DM, AYT ... carry no data
        }
        break;
      case State::Option:
        Negotiate(pendingVerb, b, out);
        state = State::Data;
        break;
      case State::Sub:
        if (b == IAC) state = State::SubIac;
        break;
      // Only IAC SE ends a subnegotiation; a doubled IAC inside it goes back to Sub.
      case State::SubIac: state = b == SE ? State::Data : State::Sub; break;
    }
  }
  return kept;
}

void TelnetCodec::Encode(uint8_t byte, std::string& out) const {
  out.push_back(char(byte));
  if (byte == IAC)
    out.push_back(char(IAC));
  else if (byte == '\r' && !local[kBinary])
    out.push_back('\0');
}

void TelnetCodec::EncodeBreak(std::string& out) {
  // Must not pass through Encode, which would double the IAC and make it data.
  out.push_back(char(IAC));
  out.push_back(char(BRK));
}
