// The line's throughput, each figure beside its anchor measured in the same run, the two
// taken in turn round after round:
// - receiving on a device (a pty): bytes from a writer through the reader thread and the
//   ring to a consumer that checks each one, taking them in runs as terminal mode does or
//   byte by byte as Kermit does; a consumer that keeps asking (the ring's own cost) and
//   one that waits on the line's wake-up when the ring is empty (with the hand-over
//   between threads), and the program reading the device itself while it listens, as
//   terminal mode and Kermit do; beside the same bytes read straight from the pty;
// - receiving on a command's pty (exec:), read by the main program itself while it
//   listens, as terminal mode and Kermit read such a line; beside the same command's
//   output read straight from its pty;
// - sending: Kermit packets (96 bytes) and single bytes over a tcp: line, beside the
//   same bytes written straight into a socket in blocks;
// - the echo round trip of one byte through an exec: line, beside the pty itself;
// - the CPU an idle open line uses.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"
#include "platform/platform_options.h"
#include "platform/wake.h"
#include "serial/serial.h"

namespace {
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kPerRound = size_t(16) << 20;
using Clock = std::chrono::steady_clock;

uint8_t Pattern(size_t i) { return uint8_t((i * 131) >> 3); }

// n bytes of the pattern from position `from` on.
void FillPattern(uint8_t* block, size_t from, size_t n) {
  for (size_t i = 0; i < n; ++i) block[i] = Pattern(from + i);
}

// The pattern's kPerRound bytes handed to send(bytes, n) at most block bytes at a time.
template <typename Send>
void SendPattern(size_t block, Send send) {
  uint8_t buf[kChunk];
  for (size_t done = 0; done < kPerRound;) {
    size_t n = std::min(block, kPerRound - done);
    FillPattern(buf, done, n);
    send(buf, n);
    done += n;
  }
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Several ways of doing the same job, timed in turn in every round: each one's MiB/s, and
// every other one's figure as a share of the last (the anchor).
struct Contest {
  struct Entry {
    std::string name;
    std::function<size_t()> run;  // one round; returns the wrong bytes it saw
    double seconds = 0;
  };
  std::vector<Entry> entries;
  size_t errors = 0;

  void Add(std::string name, std::function<size_t()> run) {
    entries.push_back({std::move(name), std::move(run)});
  }
  void Round(benchmark::State& state) {
    double first = 0;
    for (Entry& e : entries) {
      auto start = Clock::now();
      errors += e.run();
      double s = Seconds(start);
      e.seconds += s;
      if (&e == &entries.front()) first = s;
    }
    state.SetIterationTime(first);
  }
  void Report(benchmark::State& state) {
    const double rounds = double(state.iterations());
    const double anchor = entries.back().seconds;
    for (const Entry& e : entries) {
      state.counters[e.name + "_MiBps"] = double(kPerRound) * rounds / double(1 << 20) / e.seconds;
      if (&e != &entries.back()) state.counters[e.name + "_share"] = anchor / e.seconds;
    }
    state.counters["errors"] = double(errors);
  }
};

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
    fcntl(master, F_SETFL, O_NONBLOCK);
  }
  ~Pty() {
    close(master);
    if (slave >= 0) close(slave);
  }
};

// Writes count bytes of the pattern into the master, discarding what comes back.
void WriteAll(int master, size_t count) {
  uint8_t block[kChunk];
  size_t done = 0;
  while (done < count) {
    size_t n = std::min(kChunk, count - done);
    FillPattern(block, done, n);
    size_t off = 0;
    while (off < n) {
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

// An empty ring is waited out as the program waits: on the line's wake-up.
void AwaitBytes() {
  pollfd p{WakeFd(), POLLIN, 0};
  if (poll(&p, 1, 5) > 0) DrainWake();
}
void AskAgain() {}

// The consumers: each takes kPerRound bytes and counts those that break the pattern.
template <void (*WhenEmpty)()>
size_t TakeInRuns() {
  size_t got = 0, errors = 0;
  while (got < kPerRound) {
    const uint8_t* run;
    const size_t n = SerialPeekRun(run);
    if (n == 0) {
      WhenEmpty();
      continue;
    }
    for (size_t i = 0; i < n; ++i, ++got)
      if (run[i] != Pattern(got)) ++errors;
    SerialTakeRun(run, n);
  }
  return errors;
}

template <void (*WhenEmpty)()>
size_t TakeByteByByte() {
  size_t got = 0, errors = 0;
  while (got < kPerRound) {
    uint8_t b;
    if (!SerialTakeByte(b)) {
      WhenEmpty();
      continue;
    }
    if (b != Pattern(got++)) ++errors;
  }
  return errors;
}

// As terminal mode and Kermit take a line: the program reads it itself when the ring is
// empty.
size_t TakeListening() {
  SerialListen(true);
  const size_t errors = TakeInRuns<AwaitBytes>();
  SerialListen(false);
  return errors;
}

// One round of a consumer on COM1 put on a fresh pty whose master the writer fills.
size_t ThroughTheRing(size_t (*take)()) {
  Pty pty;
  close(pty.slave);  // the driver opens the slave by its name
  pty.slave = -1;
  platformOptions.com[0] = pty.name;
  SerialInstall(1);
  SerialSetLine(19200, 8, 1, 'N');
  std::thread writer(WriteAll, pty.master, kPerRound);
  const size_t errors = take();
  writer.join();
  SerialUninstall();
  return errors;
}

size_t StraightFromThePty() {
  Pty pty;
  std::thread writer(WriteAll, pty.master, kPerRound);
  size_t got = 0, errors = 0;
  uint8_t buf[4096];
  while (got < kPerRound) {
    ssize_t n = read(pty.slave, buf, sizeof buf);
    for (ssize_t i = 0; i < n; ++i, ++got)
      if (buf[i] != Pattern(got)) ++errors;
  }
  writer.join();
  return errors;
}

void BM_ReceiveOnADevice(benchmark::State& state) {
  Contest c;
  c.Add("in_runs_asking", [] { return ThroughTheRing(TakeInRuns<AskAgain>); });
  c.Add("byte_by_byte_asking", [] { return ThroughTheRing(TakeByteByByte<AskAgain>); });
  c.Add("in_runs_waiting", [] { return ThroughTheRing(TakeInRuns<AwaitBytes>); });
  c.Add("byte_by_byte_waiting", [] { return ThroughTheRing(TakeByteByByte<AwaitBytes>); });
  c.Add("listening", [] { return ThroughTheRing(TakeListening); });
  c.Add("pty_direct", StraightFromThePty);
  for (auto _ : state) c.Round(state);
  c.Report(state);
}

// The pattern's kPerRound bytes in a file, made once, and the command that writes it to
// its terminal as it stands.
std::string PatternCommand() {
  static const std::string path = [] {
    std::string p = "/tmp/zanto-bench-pattern-" + std::to_string(getuid());
    FILE* f = fopen(p.c_str(), "wb");
    SendPattern(kChunk, [&](const uint8_t* block, size_t n) { fwrite(block, 1, n, f); });
    fclose(f);
    return p;
  }();
  return "stty raw -echo; exec cat " + path;
}

size_t ListeningOnACommand() {
  platformOptions.com[0] = "exec:" + PatternCommand();
  SerialInstall(1);
  SerialSetLine(19200, 8, 1, 'N');
  const size_t errors = TakeListening();
  SerialUninstall();
  return errors;
}

size_t StraightFromTheCommandsPty() {
  int master;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", PatternCommand().c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  size_t got = 0, errors = 0;
  uint8_t buf[4096];
  while (got < kPerRound) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i, ++got)
      if (buf[i] != Pattern(got)) ++errors;
  }
  close(master);
  waitpid(pid, nullptr, 0);
  return errors + (kPerRound - got);
}

void BM_ReceiveOnACommand(benchmark::State& state) {
  Contest c;
  PatternCommand();
  c.Add("listening", ListeningOnACommand);
  c.Add("pty_direct", StraightFromTheCommandsPty);
  for (auto _ : state) c.Round(state);
  c.Report(state);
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
  int listener = ListenOnLoopback(port);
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

// One round of sending over a fresh tcp: line, the host's end reading and checking.
size_t OverTcp(const std::function<void()>& send) {
  TcpLine net;
  size_t errors = 0;
  std::thread reader([&] { errors = ReadChecked(net.host, kPerRound); });
  send();
  reader.join();
  return errors;
}

size_t StraightToTcp() {
  Loopback net;
  net.ours = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(net.port);
  connect(net.ours, reinterpret_cast<sockaddr*>(&a), sizeof a);
  net.Accept();
  size_t errors = 0;
  std::thread reader([&] { errors = ReadChecked(net.host, kPerRound); });
  SendPattern(kChunk, [&](const uint8_t* block, size_t n) {
    for (size_t off = 0; off < n;) {
      ssize_t w = write(net.ours, block + off, n - off);
      if (w > 0) off += size_t(w);
    }
  });
  reader.join();
  return errors;
}

// Kermit packets (96 bytes, as the packet sender and SendText hand them to SerialSendBytes),
// the same bytes one by one to SerialSendByte (as uploads send), and the socket itself.
void BM_Send(benchmark::State& state) {
  Contest c;
  c.Add("packets", [] { return OverTcp([] { SendPattern(96, SerialSendBytes); }); });
  c.Add("byte_by_byte", [] {
    return OverTcp([] {
      for (size_t i = 0; i < kPerRound; ++i) SerialSendByte(Pattern(i));
    });
  });
  c.Add("socket_blocks", StraightToTcp);
  for (auto _ : state) c.Round(state);
  c.Report(state);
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
    while (!SerialTakeByte(b)) {}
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
  close(pty.slave);
  pty.slave = -1;
  platformOptions.com[0] = pty.name;
  SerialInstall(1);
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    double c0 = CpuSeconds();
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    cpu += CpuSeconds() - c0;
    wall += Seconds(t0);
  }
  SerialUninstall();
  state.counters["cpu_percent"] = 100.0 * cpu / wall;
}
}  // namespace

BENCHMARK(BM_ReceiveOnADevice)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_ReceiveOnACommand)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_Send)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_EchoRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EchoRoundTrip_Anchor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_IdleOpenLine)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_MAIN();
