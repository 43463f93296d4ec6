/*
 * Moves bytes between the terminal and the session at the line's speed, through non-blocking
 * descriptors. Send only appends to the queue; FlushLine later writes what XOFF and the transmit
 * pacer let through, adding parity on the way. AddLineFds prepares each wait, and ReadLine then
 * takes the input. OpenLine must come first, because it saves the settings that RestoreLine puts
 * back.
 */
#include "line.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace vmshost {

namespace {
constexpr size_t kCompactAt = 64 * 1024;
constexpr size_t kParityChunk = 16 * 1024;
}  // namespace

// 'A' (0x41) has two one bits, so even parity leaves it 0x41 and odd parity makes it 0xC1; any
// letter but E, O, M and S keeps all eight bits.
uint8_t WithParity(char parity, uint8_t byte) {
  uint8_t low = byte & 0x7F;
  bool odd = __builtin_parity(low);
  switch (parity) {
    case 'E': return odd ? low | 0x80 : low;
    case 'O': return odd ? low : low | 0x80;
    case 'M': return low | 0x80;
    case 'S': return low;
    default: return byte;
  }
}

void OpenLine(Line& line, int in, int out, long baud) {
  line.in = in;
  line.out = out;
  if (isatty(in) && tcgetattr(in, &line.saved) == 0) {
    termios raw = line.saved;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(in, TCSANOW, &raw) == 0) line.rawSet = true;
  }
  // Both sets of flags are read before either is changed: descriptors that share one open terminal
  // share O_NONBLOCK too, and a later read would save it as if it had been there before.
  line.savedInFlags = fcntl(in, F_GETFL);
  line.savedOutFlags = fcntl(out, F_GETFL);
  fcntl(in, F_SETFL, line.savedInFlags | O_NONBLOCK);
  fcntl(out, F_SETFL, line.savedOutFlags | O_NONBLOCK);
  line.receive.Start(baud);
  line.transmit.Start(baud);
}

void RestoreLine(Line& line) {
  if (line.rawSet) tcsetattr(line.in, TCSADRAIN, &line.saved);
  line.rawSet = false;
  fcntl(line.in, F_SETFL, line.savedInFlags);
  fcntl(line.out, F_SETFL, line.savedOutFlags);
}

void Send(Line& line, std::string_view bytes) { line.queue.append(bytes); }

void SendFlowControl(Line& line, char byte) { line.queue.insert(line.head, 1, byte); }

size_t Queued(const Line& line) { return line.queue.size() - line.head; }

void DiscardQueued(Line& line) {
  line.queue.clear();
  line.head = 0;
}

void AddLineFds(Line& line, std::vector<pollfd>& fds, int64_t& timeoutNs, bool wantRoom) {
  if (line.hungUp) return;
  short inEvents = 0;
  if (line.receive.Allowed() > 0)
    inEvents = POLLIN;
  else
    timeoutNs = std::min(timeoutNs, line.receive.NsUntilNext());
  // Goes in even with no events wanted, as poll still reports a hang-up, and goes in first, where
  // RunSession looks for it.
  fds.push_back({line.in, inEvents, 0});
  if ((Queued(line) > 0 || wantRoom) && !line.xoff) {
    if (line.transmit.Allowed() > 0)
      fds.push_back({line.out, POLLOUT, 0});
    else
      timeoutNs = std::min(timeoutNs, line.transmit.NsUntilNext());
  }
}

size_t ReadLine(Line& line, uint8_t* buffer, size_t size) {
  if (line.hungUp) return 0;
  size_t allowed = std::min(size, line.receive.Allowed());
  // A read of zero bytes would return 0, which below means end of input and would mark the line
  // hung up.
  if (allowed == 0) return 0;
  ssize_t got = read(line.in, buffer, allowed);
  if (got > 0) {
    line.receive.Spend(static_cast<size_t>(got));
    if (line.parity != 'N')
      for (ssize_t i = 0; i < got; ++i) buffer[i] &= 0x7F;
    return static_cast<size_t>(got);
  }
  if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) line.hungUp = true;
  return 0;
}

void FlushLine(Line& line) {
  while (Queued(line) > 0 && !line.xoff && !line.hungUp) {
    size_t allowed = std::min(Queued(line), line.transmit.Allowed());
    if (allowed == 0) break;
    const char* bytes = line.queue.data() + line.head;
    if (line.parity != 'N') {
      allowed = std::min(allowed, kParityChunk);
      line.wire.resize(allowed);
      for (size_t i = 0; i < allowed; ++i)
        line.wire[i] = static_cast<char>(WithParity(line.parity, static_cast<uint8_t>(bytes[i])));
      bytes = line.wire.data();
    }
    ssize_t put = write(line.out, bytes, allowed);
    if (put <= 0) {
      if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) line.hungUp = true;
      break;
    }
    line.transmit.Spend(static_cast<size_t>(put));
    // Flow control characters leave the cursor where it is, so the search goes back past them;
    // Interrupt uses the result to decide on a new line.
    for (ssize_t i = put - 1; i >= 0; --i) {
      char sent = line.queue[line.head + static_cast<size_t>(i)];
      if (sent != 0x11 && sent != 0x13) {
        line.lastSent = sent;
        break;
      }
    }
    line.head += static_cast<size_t>(put);
  }
  if (line.head == line.queue.size()) {
    DiscardQueued(line);
  } else if (line.head >= kCompactAt) {
    line.queue.erase(0, line.head);
    line.head = 0;
  }
}

}  // namespace vmshost
