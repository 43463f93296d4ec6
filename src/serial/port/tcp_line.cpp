// tcp:HOST:PORT (raw bytes) and telnet:HOST:PORT. The connection is made without blocking
// the reader thread for long: Open starts it, FinishOpen completes it or moves on to the
// next address of the host.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "serial/port/line.h"
#include "serial/port/telnet.h"

namespace {
// The object owns fd and the address list; trying points into that list and is non-null just while
// a connection is being made.
struct TcpLine : Line {
  std::string host, port;
  bool telnet;
  int fd = -1;
  addrinfo* addresses = nullptr;
  addrinfo* trying = nullptr;
  TelnetCodec codec;

  TcpLine(std::string h, std::string p, bool t)
      : host(std::move(h)), port(std::move(p)), telnet(t) {}
  ~TcpLine() override { Close(); }

  std::string Name() const override {
    // An IPv6 host gets its brackets back, so that the name has the form ParseLineSpec reads:
    // "tcp:[::1]:23".
    bool v6 = host.find(':') != std::string::npos;
    return std::string(telnet ? "telnet:" : "tcp:") + (v6 ? "[" + host + "]" : host) + ":" + port;
  }

  bool Open(std::string& reason) override {
    Close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &addresses);
    if (rc != 0) {
      // After a failed lookup the pointer must not reach freeaddrinfo.
      addresses = nullptr;
      reason =
          rc == EAI_NONAME || rc == EAI_SERVICE ? "nime\x84 ei l\x94ydy" : "nimipalvelu ei vastaa";
      return false;
    }
    trying = addresses;
    return StartConnect(reason);
  }

  // Starts a connection to the current address or, failing that, the next ones.
  bool StartConnect(std::string& reason) {
    int err = ECONNREFUSED;
    for (; trying; trying = trying->ai_next) {
      fd = socket(trying->ai_family, trying->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                  trying->ai_protocol);
      if (fd < 0) {
        err = errno;
        continue;
      }
      // A connection made at once also leaves trying set, so it too passes through FinishOpen,
      // where the socket options and the codec are set.
      if (connect(fd, trying->ai_addr, trying->ai_addrlen) == 0 || errno == EINPROGRESS)
        return true;
      // Saved before close can change errno; the last address's error becomes the reason.
      err = errno;
      close(fd);
      fd = -1;
    }
    reason = ErrnoReason(err);
    FreeAddresses();
    return false;
  }

  bool Connecting() const override { return trying != nullptr; }

  // Call only while Connecting: trying is dereferenced on failure. True with Connecting still true
  // means that the next address is being tried on a new descriptor, so the caller must fetch Fd()
  // again and keep waiting.
  bool FinishOpen(std::string& reason) override {
    int err = 0;
    socklen_t len = sizeof err;
    // SO_ERROR holds the result of the connect that ran in the background; writability alone does
    // not tell success from failure.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0) err = errno;
    if (err != 0) {
      close(fd);
      fd = -1;
      trying = trying->ai_next;
      // Checked here because StartConnect, given no address, would report its initial ECONNREFUSED
      // instead of this error.
      if (!trying) {
        reason = ErrnoReason(err);
        FreeAddresses();
        return false;
      }
      return StartConnect(reason);
    }
    // Clears trying, which makes Connecting false: the line is open.
    FreeAddresses();
    int one = 1;
    // Without this, single keystrokes could be held back until earlier data is acknowledged.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A host that vanishes without a word (a cable, a router) is noticed within about a
    // minute, as a serial line's silence would be by the user.
    int idle = 30, interval = 10, count = 3;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    // 30 s of silence, then 3 probes 10 s apart: 30 + 3 * 10 = 60 s.
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    // Options agreed on an earlier connection do not hold on this one. Greeting must come after
    // this, as it marks what was asked.
    codec = TelnetCodec{};
    return true;
  }

  void FreeAddresses() {
    if (addresses) freeaddrinfo(addresses);
    addresses = trying = nullptr;
  }

  void Close() override {
    FreeAddresses();
    if (fd >= 0) close(fd);
    fd = -1;
  }

  int Fd() const override { return fd; }
  ssize_t ReadRaw(uint8_t* buf, size_t n) override { return recv(fd, buf, n, 0); }
  // A closed connection gives EPIPE here instead of a SIGPIPE that could end the program.
  ssize_t WriteRaw(const uint8_t* buf, size_t n) override { return send(fd, buf, n, MSG_NOSIGNAL); }
  size_t Decode(uint8_t* buf, size_t n, std::string& out) override {
    return telnet ? codec.Decode(buf, n, out) : n;
  }
  void Encode(uint8_t byte, std::string& out) override {
    if (telnet)
      codec.Encode(byte, out);
    else
      out.push_back(char(byte));
  }
  bool PlainBytes() const override { return !telnet; }
  std::string Greeting() override { return telnet ? codec.Greeting() : std::string(); }
  void Break(int ms, std::string& out) override {
    // Telnet's break carries no length, so ms is unused; a raw connection has no form for a break
    // and sends nothing.
    if (telnet) TelnetCodec::EncodeBreak(out);
  }
};
}  // namespace

std::unique_ptr<Line> MakeTcpLine(const std::string& host, const std::string& port, bool telnet) {
  return std::make_unique<TcpLine>(host, port, telnet);
}
