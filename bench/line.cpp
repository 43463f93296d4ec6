// The line's throughput: bytes from a pty writer through the reader thread and the ring to
// a consumer that checks each one (ours), beside the same bytes read straight from the pty
// by the consumer itself (the anchor), in the same run; the same for sending; and the CPU
// an idle open line uses.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/platform_options.h"
#include "serial/serial.h"

namespace {
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kPerIteration = size_t(16) << 20;

uint8_t Pattern(size_t i) { return uint8_t((i * 131) >> 3); }

// n bytes of the pattern from position `from` on.
void FillPattern(uint8_t* block, size_t from, size_t n) {
  for (size_t i = 0; i < n; ++i) block[i] = Pattern(from + i);
}

// The pattern's kPerIteration bytes handed to send(bytes, n) at most block bytes at a time.
template <typename Send>
void SendPattern(size_t block, Send send) {
  uint8_t buf[kChunk];
  for (size_t done = 0; done < kPerIteration;) {
    size_t n = std::min(block, kPerIteration - done);
    FillPattern(buf, done, n);
    send(buf, n);
    done += n;
  }
}

// What every throughput benchmark here reports.
void ReportThroughput(benchmark::State& state, size_t errors) {
  state.SetBytesProcessed(int64_t(state.iterations() * kPerIteration));
  state.counters["errors"] = double(errors);
}

struct Pty {
  int master = -1, slave = -1;
  std::string name;
  Pty() {
    char n[128];
    openpty(&master, &slave, n, nullptr, nullptr);
    name = n;
    termios t;
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
  }
  ~Pty() {
    close(master);
    if (slave >= 0) close(slave);
  }
  // The driver opens the slave by its name: the test keeps the master only.
  void LeaveSlaveToTheDriver() {
    close(slave);
    slave = -1;
  }
};

// Writes count bytes of the pattern into the master, discarding what comes back.
void WriteAll(int master, size_t count, std::atomic<bool>& stop) {
  uint8_t block[kChunk];
  size_t done = 0;
  while (done < count && !stop) {
    size_t n = std::min(kChunk, count - done);
    FillPattern(block, done, n);
    size_t off = 0;
    while (off < n && !stop) {
      ssize_t w = write(master, block + off, n - off);
      if (w > 0) {
        off += size_t(w);
        continue;
      }
      pollfd p[1] = {{master, POLLOUT | POLLIN, 0}};
      poll(p, 1, 10);
      char sink[4096];
      if (p[0].revents & POLLIN) (void)!read(master, sink, sizeof sink);
    }
    done += n;
  }
}

void BM_ThroughTheRing(benchmark::State& state) {
  Pty pty;
  fcntl(pty.master, F_SETFL, O_NONBLOCK);
  pty.LeaveSlaveToTheDriver();
  platformOptions.com[0] = pty.name;
  SerialInstall(1);
  SerialSetLine(19200, 8, 1, 'N');
  size_t errors = 0;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::thread writer(WriteAll, pty.master, kPerIteration, std::ref(stop));
    size_t got = 0;
    while (got < kPerIteration) {
      uint8_t b;
      if (!SerialTakeByte(b)) continue;
      if (b != Pattern(got)) ++errors;
      ++got;
    }
    writer.join();
  }
  SerialUninstall();
  ReportThroughput(state, errors);
}

void BM_StraightFromThePty_Anchor(benchmark::State& state) {
  Pty pty;
  fcntl(pty.master, F_SETFL, O_NONBLOCK);
  size_t errors = 0;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::thread writer(WriteAll, pty.master, kPerIteration, std::ref(stop));
    size_t got = 0;
    uint8_t buf[4096];
    while (got < kPerIteration) {
      ssize_t n = read(pty.slave, buf, sizeof buf);
      for (ssize_t i = 0; i < n; ++i, ++got)
        if (buf[i] != Pattern(got)) ++errors;
    }
    writer.join();
  }
  ReportThroughput(state, errors);
}

// Reads count bytes from fd, checking the pattern; returns the number of wrong bytes.
size_t ReadChecked(int fd, size_t count) {
  size_t got = 0, errors = 0;
  uint8_t buf[kChunk];
  while (got < count) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) continue;
    for (ssize_t i = 0; i < n; ++i, ++got)
      if (buf[i] != Pattern(got)) ++errors;
  }
  return errors;
}

// A connected pair of loopback TCP sockets: [0] the host's end, [1] ours.
struct Loopback {
  int host = -1, ours = -1;
  uint16_t port = 0;
  int listener = -1;
  Loopback() {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener, 1);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  void Accept() { host = accept(listener, nullptr, nullptr); }
  ~Loopback() {
    for (int fd : {host, ours, listener})
      if (fd >= 0) close(fd);
  }
};

// COM1 on a tcp: line to a loopback listener, whose accepted end is the host's.
struct TcpLine : Loopback {
  TcpLine() {
    platformOptions.com[0] = "tcp:127.0.0.1:" + std::to_string(port);
    SerialInstall(1);
    Accept();
    SerialSetLine(19200, 8, 1, 'N');
    while (!SerialLineUp()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~TcpLine() { SerialUninstall(); }
};

// The other way: bytes handed to SerialSendByte one by one, as Kermit and uploads send,
// over a tcp: line, read and checked by the host's end.
void BM_SendByteOverTcp(benchmark::State& state) {
  TcpLine net;
  size_t errors = 0;
  for (auto _ : state) {
    std::thread reader([&] { errors += ReadChecked(net.host, kPerIteration); });
    for (size_t i = 0; i < kPerIteration; ++i) SerialSendByte(Pattern(i));
    reader.join();
  }
  ReportThroughput(state, errors);
}

// The same bytes handed to SerialSendBytes a Kermit packet (96 bytes) at a time, as the
// packet sender and SendText send.
void BM_SendPacketsOverTcp(benchmark::State& state) {
  constexpr size_t kPacket = 96;
  TcpLine net;
  size_t errors = 0;
  for (auto _ : state) {
    std::thread reader([&] { errors += ReadChecked(net.host, kPerIteration); });
    SendPattern(kPacket, SerialSendBytes);
    reader.join();
  }
  ReportThroughput(state, errors);
}

// The anchor: the same bytes written straight into a connected socket in blocks.
void BM_WriteStraightToTcp_Anchor(benchmark::State& state) {
  Loopback net;
  net.ours = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(net.port);
  connect(net.ours, reinterpret_cast<sockaddr*>(&a), sizeof a);
  net.Accept();
  size_t errors = 0;
  for (auto _ : state) {
    std::thread reader([&] { errors += ReadChecked(net.host, kPerIteration); });
    SendPattern(kChunk, [&](const uint8_t* block, size_t n) {
      for (size_t off = 0; off < n;) {
        ssize_t w = write(net.ours, block + off, n - off);
        if (w > 0) off += size_t(w);
      }
    });
    reader.join();
  }
  ReportThroughput(state, errors);
}

// One byte to the host and its echo back: what each Kermit packet and its answer wait for.
// The host is cat on a pty (raw, no echo of its own), reached through an exec: line.
void BM_EchoRoundTrip(benchmark::State& state) {
  platformOptions.com[0] = "exec:stty raw -echo; echo GO; exec cat";
  SerialInstall(1);
  SerialSetLine(19200, 8, 1, 'N');
  std::string start;
  while (start.find("GO") == std::string::npos) {
    uint8_t b;
    if (SerialTakeByte(b)) start.push_back(char(b));
  }
  uint8_t b;
  while (SerialTakeByte(b) || start.back() != '\n') start.push_back(char(b));
  for (auto _ : state) {
    SerialSendByte('a');
    while (!SerialTakeByte(b)) {
    }
  }
  SerialUninstall();
}

// The anchor: the same cat, written to and read from its pty directly.
void BM_EchoRoundTrip_Anchor(benchmark::State& state) {
  int master;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", "stty raw -echo; echo GO; exec cat", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string start;
  char c;
  while (start.find("GO\n") == std::string::npos && read(master, &c, 1) == 1) start.push_back(c);
  for (auto _ : state) {
    c = 'a';
    (void)!write(master, &c, 1);
    (void)!read(master, &c, 1);
  }
  close(master);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

double CpuSeconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU of the whole process while a line is open and nothing moves, as a share of one core.
void BM_IdleOpenLine(benchmark::State& state) {
  Pty pty;
  pty.LeaveSlaveToTheDriver();
  platformOptions.com[0] = pty.name;
  SerialInstall(1);
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    double c0 = CpuSeconds();
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    cpu += CpuSeconds() - c0;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  SerialUninstall();
  state.counters["cpu_percent"] = 100.0 * cpu / wall;
}
}  // namespace

BENCHMARK(BM_ThroughTheRing)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_StraightFromThePty_Anchor)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SendByteOverTcp)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SendPacketsOverTcp)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_WriteStraightToTcp_Anchor)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_EchoRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EchoRoundTrip_Anchor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_IdleOpenLine)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_MAIN();
