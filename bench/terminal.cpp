// Terminal mode end to end, the real zanto in tmux, each figure beside its anchor measured
// in the same run, the two taken in turn round after round (medians reported):
// - 50 MB of text shown by zanto (the host: exec:cat FILE, its pty told not to stop at XOFF)
//   beside the same file cat'ed into a tmux pane: the time until the last byte is taken,
//   and the CPU zanto used beside the CPU tmux used;
// - 5 MB from a host that stops at our XOFF (cat on a pty as it comes, IXON on) beside the
//   same host ignoring XOFF, and tmux alone;
// - 1 MB from a host on a tcp: and a telnet: line that stops at our XOFF, shown with the
//   capture file writing every byte (mode 1) beside the same without capture, with the
//   XOFF bytes the host got for every ring-full (2000 bytes);
// - a print of the screen to a file asked for by the host (ESC [ i), one and ten in a row,
//   beside the same bytes without the request (until the answer to ESC [ 6 n comes back,
//   which terminal mode sends at its next look at the keyboard, within 5 ms);
// - the CPU zanto uses while a host streams at 19200 baud, beside tmux showing the same;
// - the CPU zanto uses idle in terminal mode.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"

namespace {

const std::string kBuild = ZANTO_BUILD_DIR;
const std::string kZanto = kBuild + "/zanto";
constexpr size_t kTextBytes = size_t(50) << 20;
constexpr int kRounds = 3;
using Clock = std::chrono::steady_clock;

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string Run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// 50 MB of lines of varied printable text, made once.
const std::string& TextFile() {
  static std::string path;
  if (!path.empty()) return path;
  path = "/tmp/zanto-bench-text-" + std::to_string(getuid()) + ".txt";
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && size_t(st.st_size) == kTextBytes) return path;
  std::ofstream out(path, std::ios::binary);
  const char words[] = "the quick brown fox jumps over the lazy dog VMS DCL $ DIR [USER] ";
  size_t written = 0, line = 0;
  std::string s;
  while (written < kTextBytes) {
    s = "line " + std::to_string(line++) + ": ";
    size_t width = 40 + line % 38;
    for (size_t i = 0; s.size() < width; ++i) s += words[(line * 7 + i) % (sizeof words - 1)];
    s += "\r\n";
    if (written + s.size() > kTextBytes) s.resize(kTextBytes - written);
    out << s;
    written += s.size();
  }
  return path;
}

// The first bytes of the text file, in a file of their own.
std::string TextFileOf(size_t bytes) {
  std::string file = TextFile() + "." + std::to_string(bytes);
  Run("head -c " + std::to_string(bytes) + " " + TextFile() + " > " + file);
  return file;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A private tmux server with one 80 x 25 pane.
struct Tmux {
  std::string socket = "zb-" + std::to_string(getpid()) + "-" + std::to_string(rand());
  std::string Cmd(const std::string& args) const { return "tmux -L " + socket + " " + args; }
  void Start(const std::string& command) {
    Run(Cmd("-f /dev/null new-session -d -x 80 -y 25 " + Quote(command)) + " 2>&1");
    Run(Cmd("set-option -g status off"));
    Run(Cmd("set-option -g escape-time 0"));
  }
  int PanePid() const { return std::atoi(Run(Cmd("display-message -p '#{pane_pid}'")).c_str()); }
  int ServerPid() const { return std::atoi(Run(Cmd("display-message -p '#{pid}'")).c_str()); }
  void WaitFor(const std::string& channel) const { Run(Cmd("wait-for " + channel)); }
  std::string Screen() const { return Run(Cmd("capture-pane -p")); }
  void Keys(const std::string& keys) const { Run(Cmd("send-keys " + keys)); }
  // Waits (polling the pane) until the screen holds text, or its opposite; false after 10 s.
  bool WaitScreen(const std::string& text, bool shown = true) const {
    auto end = Clock::now() + std::chrono::seconds(10);
    while ((Screen().find(text) != std::string::npos) != shown) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  ~Tmux() { Run(Cmd("kill-server") + " 2>/dev/null"); }
};

double CpuSeconds(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  // After the name: state is field 3, utime field 14, stime field 15.
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) utime = std::atol(field.c_str());
    if (n == 15) stime = std::atol(field.c_str());
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The CPU share pid takes over seconds of wall time.
double CpuShare(int pid, double seconds) {
  double before = CpuSeconds(pid);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  return (CpuSeconds(pid) - before) / seconds;
}

// A fresh directory for each zanto: no state file, so it starts in terminal mode. All go
// at the end of the run.
std::string WorkDir() {
  static const std::string base = [] {
    std::string b = "/tmp/zanto-bench-" + std::to_string(getpid());
    mkdir(b.c_str(), 0755);
    std::atexit([] { Run("rm -rf /tmp/zanto-bench-" + std::to_string(getpid())); });
    return b;
  }();
  static int runs = 0;
  std::string dir = base + "/" + std::to_string(++runs);
  mkdir(dir.c_str(), 0755);
  return dir;
}

std::string ZantoIn(const std::string& dir, const std::string& line, const std::string& more = "") {
  return "cd " + dir + " && exec " + Quote(kZanto) + " " + Quote("--com1=" + line) + more;
}

// zanto on an exec: host.
std::string ZantoOn(const std::string& host) { return ZantoIn(WorkDir(), "exec:" + host); }

const std::string kDone = "; tmux wait-for -S done; sleep 1000";

// Wall time from the start of the pane until its command signals; and the CPU of pid (the
// pane's, or else the server's) by then.
struct Timed {
  double seconds = 0, cpu = 0;
};
Timed TimeUntilDone(const std::string& command, bool paneCpu) {
  Tmux t;
  auto start = Clock::now();
  t.Start(command);
  t.WaitFor("done");
  Timed r{Seconds(start), 0};
  r.cpu = CpuSeconds(paneCpu ? t.PanePid() : t.ServerPid());
  return r;
}

void BM_FiftyMegabytes(benchmark::State& state) {
  const std::string cat = "cat " + TextFile() + kDone;
  std::vector<double> ours, theirs, oursCpu, theirsCpu;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      Timed alone = TimeUntilDone(cat, false);
      Timed z = TimeUntilDone(ZantoOn("stty -ixon; " + cat), true);
      theirs.push_back(alone.seconds);
      theirsCpu.push_back(alone.cpu);
      ours.push_back(z.seconds);
      oursCpu.push_back(z.cpu);
    }
    state.SetIterationTime(Median(ours));
  }
  state.counters["zanto_s"] = Median(ours);
  state.counters["tmux_alone_s"] = Median(theirs);
  state.counters["ratio"] = Median(ours) / Median(theirs);
  state.counters["zanto_cpu_s"] = Median(oursCpu);
  state.counters["tmux_alone_cpu_s"] = Median(theirsCpu);
  state.counters["cpu_ratio"] = Median(oursCpu) / Median(theirsCpu);
}
BENCHMARK(BM_FiftyMegabytes)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_FiveMegabytesHostStopsAtXoff(benchmark::State& state) {
  const std::string cat = "cat " + TextFileOf(kTextBytes / 10) + kDone;
  std::vector<double> obeying, ignoring, alone;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      obeying.push_back(TimeUntilDone(ZantoOn(cat), true).seconds);
      ignoring.push_back(TimeUntilDone(ZantoOn("stty -ixon; " + cat), true).seconds);
      alone.push_back(TimeUntilDone(cat, false).seconds);
    }
    state.SetIterationTime(Median(obeying));
  }
  state.counters["zanto_host_obeys_xoff_s"] = Median(obeying);
  state.counters["zanto_host_ignores_xoff_s"] = Median(ignoring);
  state.counters["tmux_alone_s"] = Median(alone);
  state.counters["ratio_to_ignoring"] = Median(obeying) / Median(ignoring);
}
BENCHMARK(BM_FiveMegabytesHostStopsAtXoff)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// A host on a loopback port that zanto's COM1 connects to (tcp: or telnet:): it writes
// what it is given, stopping at zanto's XOFF and going on at its XON, and reads zanto's
// answers (a telnet host's negotiation is read and not answered).
class LoopbackHost {
 public:
  explicit LoopbackHost(bool telnet) : telnet_(telnet), listener_(ListenOnLoopback(port_)) {}
  ~LoopbackHost() {
    if (conn_ >= 0) shutdown(conn_, SHUT_RDWR);
    if (reader_.joinable()) reader_.join();
    for (int fd : {conn_, listener_})
      if (fd >= 0) close(fd);
  }
  std::string Line() const {
    return std::string(telnet_ ? "telnet:" : "tcp:") + "127.0.0.1:" + std::to_string(port_);
  }
  void Accept() {
    conn_ = accept(listener_, nullptr, nullptr);
    int one = 1;
    setsockopt(conn_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    reader_ = std::thread([this] { Read(); });
  }
  // Writes bytes, then ESC [ 6 n, and waits for the cursor report that answers it: all
  // before it has been through the terminal. Seconds from the first byte to the report.
  double SendAndAwaitReport(const std::string& bytes) {
    {
      std::lock_guard<std::mutex> g(m_);
      answers_.clear();
    }
    auto start = Clock::now();
    const std::string all = bytes + "\x1B[6n";
    for (size_t at = 0; at < all.size();) {
      {
        std::unique_lock<std::mutex> g(m_);
        moved_.wait(g, [&] { return !held_ || gone_; });
        if (gone_) return 0;
      }
      size_t n = std::min<size_t>(256, all.size() - at);
      ssize_t w = write(conn_, all.data() + at, n);
      if (w <= 0) return 0;
      at += size_t(w);
    }
    std::unique_lock<std::mutex> g(m_);
    static const std::regex report("\x1B\\[[0-9]+;[0-9]+R");
    moved_.wait_for(g, std::chrono::seconds(60),
                    [&] { return gone_ || std::regex_search(answers_, report); });
    return Seconds(start);
  }
  int Xoffs() {
    std::lock_guard<std::mutex> g(m_);
    return xoffs_;
  }

 private:
  void Read() {
    enum { Data, Iac, Option, Sub, SubIac } state = Data;
    char buf[4096];
    for (;;) {
      ssize_t n = read(conn_, buf, sizeof buf);
      std::lock_guard<std::mutex> g(m_);
      if (n <= 0) {
        gone_ = true;
        moved_.notify_all();
        return;
      }
      for (ssize_t i = 0; i < n; ++i) {
        const uint8_t b = uint8_t(buf[i]);
        if (telnet_ && state != Data) {
          state = state == Iac      ? (b == 250   ? Sub
                                       : b >= 251 ? Option
                                                  : Data)
                  : state == Sub    ? (b == 255 ? SubIac : Sub)
                  : state == SubIac ? (b == 240 ? Data : Sub)
                                    : Data;
          continue;
        }
        if (telnet_ && b == 255) {
          state = Iac;
        } else if (b == 0x13) {
          held_ = true;
          ++xoffs_;
        } else if (b == 0x11) {
          held_ = false;
        } else {
          answers_.push_back(char(b));
        }
      }
      moved_.notify_all();
    }
  }

  bool telnet_;
  uint16_t port_ = 0;
  int listener_ = -1, conn_ = -1;
  std::thread reader_;
  std::mutex m_;
  std::condition_variable moved_;
  bool held_ = false, gone_ = false;
  int xoffs_ = 0;
  std::string answers_;
};

// zanto in tmux on a loopback host, in terminal mode.
struct ZantoOnLoopback {
  LoopbackHost host;
  Tmux tmux;
  std::string dir = WorkDir();
  ZantoOnLoopback(bool telnet, const std::string& more = "") : host(telnet) {
    tmux.Start(ZantoIn(dir, host.Line(), more));
    host.Accept();
    tmux.WaitScreen("APUA = ALT-H");
  }
  // The character at column x of row 25 (ASCII; the pane gives UTF-8).
  char Row25Column(int x) const {
    std::string screen = tmux.Screen();
    size_t last = screen.rfind('\n', screen.size() - 2);
    int column = 0;
    for (size_t i = last == std::string::npos ? 0 : last + 1; i < screen.size(); ++i) {
      if ((uint8_t(screen[i]) & 0xC0) == 0x80) continue;  // inside a character
      if (++column == x) return screen[i];
    }
    return ' ';
  }
};

void CaptureBesidePlain(benchmark::State& state, bool telnet) {
  constexpr size_t kBytes = 1 << 20;
  const std::string text = ReadFile(TextFileOf(kBytes));
  std::vector<double> captured, plain;
  double xoffsPerRingFull = 0;
  for (auto _ : state) {
    ZantoOnLoopback z(telnet);
    z.tmux.Keys("M-w");
    z.tmux.WaitScreen("Tiedosto:");
    z.tmux.Keys("CAP.TXT Enter");
    z.tmux.WaitScreen("Valitse: 1");
    z.tmux.Keys("1");
    z.tmux.WaitScreen("Valitse: 1", false);
    int xoffs = 0;
    for (int round = 0; round < kRounds; ++round) {
      const int before = z.host.Xoffs();
      captured.push_back(z.host.SendAndAwaitReport(text));
      xoffs += z.host.Xoffs() - before;
      z.tmux.Keys("M-w");  // writing off
      while (z.Row25Column(74) == 'W') std::this_thread::sleep_for(std::chrono::milliseconds(10));
      plain.push_back(z.host.SendAndAwaitReport(text));
      z.tmux.Keys("M-w");
      while (z.Row25Column(74) != 'W') std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    xoffsPerRingFull = double(xoffs) / (double(kRounds) * double(kBytes) / 2000.0);
    state.SetIterationTime(Median(captured));
    struct stat st;
    if (stat((z.dir + "/CAP.TXT").c_str(), &st) != 0 || size_t(st.st_size) < kRounds * kBytes)
      state.SkipWithError("the capture file did not get every byte");
  }
  state.counters["capture_mode1_s"] = Median(captured);
  state.counters["no_capture_s"] = Median(plain);
  state.counters["ratio"] = Median(captured) / Median(plain);
  state.counters["xoff_per_ring_full"] = xoffsPerRingFull;
}
void BM_CaptureOneMegabyteTcp(benchmark::State& state) { CaptureBesidePlain(state, false); }
void BM_CaptureOneMegabyteTelnet(benchmark::State& state) { CaptureBesidePlain(state, true); }
BENCHMARK(BM_CaptureOneMegabyteTcp)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureOneMegabyteTelnet)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_PrintScreen(benchmark::State& state) {
  constexpr int kPrintRounds = 15;
  std::vector<double> one, ten, oneAnchor, tenAnchor;
  for (auto _ : state) {
    ZantoOnLoopback z(false, " --lpt1=PRINTED");
    std::string tens, tensAnchor;
    for (int i = 0; i < 10; ++i) {
      tens += "\x1B[ix";
      tensAnchor += "x";
    }
    for (int round = 0; round < kPrintRounds; ++round) {
      oneAnchor.push_back(z.host.SendAndAwaitReport("x"));
      one.push_back(z.host.SendAndAwaitReport("\x1B[ix"));
      tenAnchor.push_back(z.host.SendAndAwaitReport(tensAnchor));
      ten.push_back(z.host.SendAndAwaitReport(tens));
    }
    state.SetIterationTime(Median(one));
  }
  state.counters["one_print_ms"] = Median(one) * 1000;
  state.counters["one_without_print_ms"] = Median(oneAnchor) * 1000;
  state.counters["ten_prints_ms"] = Median(ten) * 1000;
  state.counters["ten_without_print_ms"] = Median(tenAnchor) * 1000;
}
BENCHMARK(BM_PrintScreen)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A host at 19200 baud: 192 bytes every 100 ms.
const char kPacedHost[] =
    "i=0; while :; do i=$((i+1)); printf 'paced line %06d of the host at 19200 baud "
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\\r\\n' $i | head -c 192; sleep 0.1; "
    "done";

void BM_CpuAt19200Baud(benchmark::State& state) {
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    {
      Tmux t;
      t.Start(std::string("exec sh -c ") + Quote(kPacedHost));
      std::this_thread::sleep_for(std::chrono::seconds(1));
      theirs = CpuShare(t.ServerPid(), 10.0);
    }
    {
      Tmux t;
      t.Start(ZantoOn(std::string("sh -c ") + Quote(kPacedHost)));
      std::this_thread::sleep_for(std::chrono::seconds(1));
      ours = CpuShare(t.PanePid(), 10.0);
    }
  }
  state.counters["zanto_cpu_pct"] = ours * 100;
  state.counters["tmux_alone_cpu_pct"] = theirs * 100;
}
BENCHMARK(BM_CpuAt19200Baud)->Iterations(1)->Unit(benchmark::kSecond);

void BM_IdleCpu(benchmark::State& state) {
  double ours = 0;
  for (auto _ : state) {
    Tmux t;
    t.Start(ZantoOn("sleep 100000"));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ours = CpuShare(t.PanePid(), 10.0);
  }
  state.counters["zanto_idle_cpu_pct"] = ours * 100;
}
BENCHMARK(BM_IdleCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
