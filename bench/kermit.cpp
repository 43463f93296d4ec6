// Kermit transfers, whole processes timed as a user runs them: zanto-kermit against
// Debian's C-Kermit as the server, beside C-Kermit's own client against the same server, in
// turn within each iteration, both at their defaults, a 4 MiB random file sent and
// fetched. Over a pty, and over a relay (this program run as `--delay-relay MS COMMAND`)
// that delays each direction by 10 ms, the round trip of a distant host; on that relay also
// the classic subset (zanto-kermit --kermit=classic, a smaller file: 94 bytes a round trip).
// Last the classic figure of a text file on a 19200-baud line (zanto-vmshost --baud 19200),
// as payload bytes a second and the share of the line's 1,920 bytes a second.
//
// Each benchmark's time is ours; "anchor_s" is C-Kermit's client in the same iteration and
// "speed_vs_anchor" its time over ours (1.0: as fast, above: faster).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "kermit/commands.h"
#include "kermit/host_kermit.h"
#include "kermit/scripted.h"
#include "kermit/transfer.h"
#include "localfiles/file_ops.h"
#include "platform/headless.h"
#include "platform/platform_options.h"

namespace {

constexpr size_t kBigFile = 4 * 1024 * 1024;
constexpr size_t kClassicRelayFile = 64 * 1024;
constexpr size_t kSlowTextFile = 24 * 1024;
constexpr double kLineBytesPerSecond = 1920.0;
constexpr int kRelayDelayMs = 10;

std::string workDir, self;

// Can be called again for the same name, since mkdir's failure on an existing directory is
// ignored. workDir must be set first.
std::string Dir(const std::string& name) {
  std::string d = workDir + "/" + name;
  mkdir(d.c_str(), 0755);
  return d;
}

void WriteFile(const std::string& path, size_t size, bool text) {
  // A fixed seed, so each run moves the same bytes.
  std::mt19937 rng(7);
  std::string data(size, '\0');
  for (size_t i = 0; i < size; i++) {
    if (!text) {
      data[i] = char(rng());
    } else {
      // Records of 64 bytes: 62 letters, CR, LF. The 24 KiB text file is therefore exactly 384
      // lines.
      data[i] = (i % 64 == 62) ? '\r' : (i % 64 == 63) ? '\n' : char('a' + rng() % 26);
    }
  }
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // transfer opens it.
  std::ofstream(path, std::ios::binary).write(data.data(), std::streamsize(data.size()));
}

bool SameFile(const std::string& a, const std::string& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa.is_open() || !fb.is_open()) return false;
  std::string da((std::istreambuf_iterator<char>(fa)), {}),
      db((std::istreambuf_iterator<char>(fb)), {});
  return da == db;
}

// The server's command, through the delaying relay or not.
std::string Server(const std::string& dir, bool relay) {
  std::string kermit = "kermit -Y -x";
  if (relay)
    kermit = "'" + self + "' --delay-relay " + std::to_string(kRelayDelayMs) + " " + kermit;
  return "cd '" + dir + "' && exec " + kermit;
}

// Runs a shell command; its whole time in seconds, 0 when it failed.
double Timed(const std::string& command) {
  auto start = std::chrono::steady_clock::now();
  int rc =
      std::system((command + (std::getenv("BENCH_VERBOSE") ? "" : " >/dev/null 2>&1")).c_str());
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return rc == 0 ? seconds : 0;
}

// Where a transfer leaves the file (C-Kermit's server may keep the name in lower case).
std::string Destination(bool send, const std::string& serverDir, const std::string& here,
                        const std::string& name) {
  return (send ? serverDir : here) + "/" + name;
}

std::string Lower(std::string path) {
  for (size_t i = path.rfind('/') + 1; i < path.size(); i++)
    path[i] = char(std::tolower(uint8_t(path[i])));
  return path;
}

// The whole process, checked: 0 when it failed or the file did not arrive whole.
double Checked(const std::string& command, const std::string& destination,
               const std::string& name) {
  std::remove(destination.c_str());
  std::remove(Lower(destination).c_str());
  double s = Timed(command);
  const std::string original = Dir("pc") + "/" + name;
  if (s > 0 && !SameFile(original, destination) && !SameFile(original, Lower(destination))) s = 0;
  std::remove(destination.c_str());
  std::remove(Lower(destination).c_str());
  return s;
}

double Zanto(bool send, bool relay, const std::string& mode, const std::string& name) {
  const std::string serverDir = send ? Dir("z_host") : Dir("pc");
  const std::string here = send ? Dir("pc") : Dir("z_here");
  return Checked("cd '" + here + "' && '" ZANTO_BUILD_DIR "/zanto-kermit' \"--line=exec:" +
                     Server(serverDir, relay) + "\" --host=muut --binary --kermit=" + mode +
                     (send ? " send " : " get ") + name,
                 Destination(send, serverDir, here, name), name);
}

double CKermit(bool send, bool relay, const std::string& name) {
  const std::string serverDir = send ? Dir("c_host") : Dir("pc");
  const std::string here = send ? Dir("pc") : Dir("c_here");
  const std::string script = workDir + "/client.ksc";
  std::ofstream(script) << "set host /pty sh -c \"" << Server(serverDir, relay) << "\"\n"
                        << "if fail exit 1\nset file type binary\nset transfer display none\n"
                        << (send ? "send " : "get ") << name << "\nif fail exit 1\nexit 0\n";
  return Checked("cd '" + here + "' && kermit '" + script + "' -Y -q",
                 Destination(send, serverDir, here, name), name);
}

void SideBySide(benchmark::State& state, bool send, bool relay) {
  double ours = 0, anchor = 0;
  for (auto _ : state) {
    const double z = Zanto(send, relay, "fast", "BIG.BIN");
    const double c = CKermit(send, relay, "BIG.BIN");
    if (z <= 0 || c <= 0) {
      state.SkipWithError(z <= 0 ? "zanto-kermit failed" : "C-Kermit failed");
      return;
    }
    state.SetIterationTime(z);
    ours += z;
    anchor += c;
  }
  state.counters["payload_B/s"] =
      benchmark::Counter(double(kBigFile) * double(state.iterations()) / ours);
  state.counters["anchor_s"] = anchor / double(state.iterations());
  state.counters["speed_vs_anchor"] = anchor / ours;
}

void BM_SendPty(benchmark::State& state) { SideBySide(state, true, false); }
void BM_GetPty(benchmark::State& state) { SideBySide(state, false, false); }
void BM_SendRelay10ms(benchmark::State& state) { SideBySide(state, true, true); }
void BM_GetRelay10ms(benchmark::State& state) { SideBySide(state, false, true); }

// The classic subset on the relay, as payload bytes a second (the fast figures beside it
// are the relay benchmarks' payload_B/s).
void Classic(benchmark::State& state, bool send) {
  for (auto _ : state) {
    const double z = Zanto(send, true, "classic", "SMALL.BIN");
    if (z <= 0) {
      state.SkipWithError("zanto-kermit failed");
      return;
    }
    state.SetIterationTime(z);
    state.counters["payload_B/s"] = double(kClassicRelayFile) / z;
  }
}

void BM_ClassicSendRelay10ms(benchmark::State& state) { Classic(state, true); }
void BM_ClassicGetRelay10ms(benchmark::State& state) { Classic(state, false); }

// --- 19200 baud, the classic subset through the VAX start-up, timed from the first packet ---

HeadlessFrontend display;

double OurTransfer(const std::string& line, bool send, const char* name,
                   const std::string& localDir) {
  ScriptedLine settings;
  settings.line = line;
  settings.hostType = kHostVax;
  if (chdir(localDir.c_str()) != 0) return 0;
  StartScriptedTransfers(display, settings);
  if (!WaitForText("$ ")) return 0;
  BuildTransferTable(ShortStr(), ShortStr());
  platformOptions.kermit = "classic";  // as --kermit=classic gives it
  KermitStatus status;
  StartHostKermit(ShortStr(kFileTypeAscii), status);
  auto start = std::chrono::steady_clock::now();
  if (send) {
    bool failed = false;
    OpenBufferedRead(transferState.file, ShortStr(name), failed);
    transferState.fileOpen = !failed;
    SendOneFile(transferState.file, ShortStr(name), status);
  } else {
    ReceiveFromServer(KermitState::kInitialize, ShortStr(name), ShortStr("*.*"), status);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  FinishFile(status, false);
  EndTransfer(ShortStr());
  StopScriptedTransfers();
  return status == KermitStatus::kOk ? seconds : 0;
}

// The simulated host comes from the build directory, with dir as its root.
std::string SlowLine(const std::string& dir) {
  return std::string("exec:'") + ZANTO_BUILD_DIR + "/zanto-vmshost' --baud 19200 --root '" + dir +
         "'";
}

void ReportLine(benchmark::State& state, double seconds) {
  if (seconds <= 0) {
    state.SkipWithError("transfer failed");
    return;
  }
  state.SetIterationTime(seconds);
  state.counters["payload_B/s"] = double(kSlowTextFile) / seconds;
  state.counters["line_share_%"] = 100.0 * kSlowTextFile / seconds / kLineBytesPerSecond;
}

void BM_ClassicSendText19200(benchmark::State& state) {
  for (auto _ : state)
    ReportLine(state, OurTransfer(SlowLine(Dir("slow_host")), true, "TEXT.TXT", Dir("pc")));
}

void BM_ClassicGetText19200(benchmark::State& state) {
  for (auto _ : state)
    ReportLine(state, OurTransfer(SlowLine(Dir("pc")), false, "TEXT.TXT", Dir("slow_here")));
}

// --- The relay: this program between its standard input and output (a pty line) and a
// command on a pty of its own, every chunk held for ms milliseconds in each direction ---

struct Delayed {
  std::chrono::steady_clock::time_point due;
  std::string bytes;
};

int DelayRelay(int ms, char** command) {
  termios t;
  if (tcgetattr(0, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(0, TCSANOW, &t);  // not TCSAFLUSH: what came already is kept
  }
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return 1;
  if (pid == 0) {
    execvp(command[0], command);
    _exit(127);
  }
  std::deque<Delayed> toPeer, toUs;
  const auto delay = std::chrono::milliseconds(ms);
  char buffer[65536];
  bool open = true;
  while (open || !toPeer.empty() || !toUs.empty()) {
    const auto now = std::chrono::steady_clock::now();
    for (auto* q : {&toPeer, &toUs}) {
      while (!q->empty() && q->front().due <= now) {
        const std::string& b = q->front().bytes;
        const int fd = q == &toPeer ? master : 1;
        for (size_t done = 0; done < b.size();) {
          ssize_t n = write(fd, b.data() + done, b.size() - done);
          if (n <= 0) break;
          done += size_t(n);
        }
        q->pop_front();
      }
    }
    int wait = open ? -1 : 0;
    for (auto* q : {&toPeer, &toUs}) {
      if (q->empty()) continue;
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(q->front().due - now).count() + 1;
      if (wait < 0 || left < wait) wait = int(left);
    }
    if (!open) {
      if (wait > 0) usleep(useconds_t(wait) * 1000);
      continue;
    }
    pollfd fds[2] = {{0, POLLIN, 0}, {master, POLLIN, 0}};
    if (poll(fds, 2, wait) < 0) break;
    for (int i = 0; i < 2; i++) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        open = false;
        continue;
      }
      (i == 0 ? toPeer : toUs)
          .push_back({std::chrono::steady_clock::now() + delay, std::string(buffer, size_t(n))});
    }
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return 0;
}

}  // namespace

BENCHMARK(BM_SendPty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GetPty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SendRelay10ms)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GetRelay10ms)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ClassicSendRelay10ms)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ClassicGetRelay10ms)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ClassicSendText19200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ClassicGetText19200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--delay-relay") == 0)
    return DelayRelay(std::atoi(argv[2]), argv + 3);
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  self = n > 0 ? std::string(path, size_t(n)) : std::string(argv[0]);
  char tmpl[] = "/tmp/zanto-bench-kermit-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  workDir = tmpl;
  WriteFile(Dir("pc") + "/BIG.BIN", kBigFile, false);
  WriteFile(Dir("pc") + "/SMALL.BIN", kClassicRelayFile, false);
  WriteFile(Dir("pc") + "/TEXT.TXT", kSlowTextFile, true);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::system(("rm -rf '" + workDir + "'").c_str());
  return 0;
}
