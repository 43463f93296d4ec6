// The line's throughput: bytes from a pty writer through the reader thread and the ring to
// a consumer that checks each one (ours), beside the same bytes read straight from the pty
// by the consumer itself (the anchor), in the same run. And the CPU an idle open line uses.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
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
};

// Writes count bytes of the pattern into the master, discarding what comes back.
void WriteAll(int master, size_t count, std::atomic<bool>& stop) {
  uint8_t block[kChunk];
  size_t done = 0;
  while (done < count && !stop) {
    size_t n = std::min(kChunk, count - done);
    for (size_t i = 0; i < n; ++i) block[i] = Pattern(done + i);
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
  close(pty.slave);
  pty.slave = -1;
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
  state.SetBytesProcessed(int64_t(state.iterations() * kPerIteration));
  state.counters["errors"] = double(errors);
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
  state.SetBytesProcessed(int64_t(state.iterations() * kPerIteration));
  state.counters["errors"] = double(errors);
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
BENCHMARK(BM_IdleOpenLine)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_MAIN();
