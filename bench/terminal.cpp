// Terminal mode end to end in tmux, beside tmux alone in the same run:
// - 50 MB of text shown by zanto (the host: exec:cat FILE) against the same file cat'ed
//   into a tmux pane; the time until the last byte is taken, ours over theirs. The host's
//   pty is told not to stop at XOFF (stty -ixon), as tmux alone has no flow control: the
//   driver's XOFF at 20 free slots and XON at the next 18.2 Hz tick would otherwise hold
//   a fast host to about a ring-full per tick, which the second case shows on 5 MB;
// - the CPU zanto uses while a host streams at 19200 baud (1920 bytes a second), beside
//   the CPU tmux uses to show the same stream without zanto;
// - the CPU zanto uses idle in terminal mode.
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

const std::string kBuild = ZANTO_BUILD_DIR;
const std::string kZanto = kBuild + "/zanto";
constexpr size_t kTextBytes = size_t(50) << 20;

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

// A private tmux server with one 80 x 25 pane.
struct Tmux {
  std::string socket = "zb-" + std::to_string(getpid()) + "-" + std::to_string(rand());
  std::string Cmd(const std::string& args) const { return "tmux -L " + socket + " " + args; }
  void Start(const std::string& command) {
    Run(Cmd("-f /dev/null new-session -d -x 80 -y 25 " + Quote(command)) + " 2>&1");
    Run(Cmd("set-option -g status off"));
  }
  int PanePid() const { return std::atoi(Run(Cmd("display-message -p '#{pane_pid}'")).c_str()); }
  int ServerPid() const { return std::atoi(Run(Cmd("display-message -p '#{pid}'")).c_str()); }
  void WaitFor(const std::string& channel) const { Run(Cmd("wait-for " + channel)); }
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

std::string WorkDir() {
  std::string dir = "/tmp/zanto-bench-" + std::to_string(getpid());
  mkdir(dir.c_str(), 0755);
  return dir;
}

// zanto in its own directory (no state file: it starts in terminal mode) on host.
std::string ZantoOn(const std::string& host) {
  return "cd " + WorkDir() + " && exec " + Quote(kZanto) + " " + Quote("--com1=exec:" + host);
}

double TimeUntilSignal(Tmux& t, const std::string& command) {
  auto start = std::chrono::steady_clock::now();
  t.Start(command);
  t.WaitFor("done");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// bytes of the text file through zanto and through tmux alone; hostSetup runs before the
// host's cat.
void ShowText(benchmark::State& state, size_t bytes, const std::string& hostSetup) {
  const std::string& whole = TextFile();
  std::string file = whole;
  if (bytes < kTextBytes) {
    file = whole + "." + std::to_string(bytes);
    Run("head -c " + std::to_string(bytes) + " " + whole + " > " + file);
  }
  const std::string tail = "; tmux wait-for -S done; sleep 1000";
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    {
      Tmux t;
      theirs = TimeUntilSignal(t, "cat " + file + tail);
    }
    {
      Tmux t;
      ours = TimeUntilSignal(t, ZantoOn(hostSetup + "cat " + file + tail));
    }
    state.SetIterationTime(ours);
  }
  state.counters["zanto_s"] = ours;
  state.counters["tmux_alone_s"] = theirs;
  state.counters["ratio"] = ours / theirs;
  state.counters["zanto_MB_per_s"] = double(bytes) / 1e6 / ours;
}

void BM_FiftyMegabytes(benchmark::State& state) { ShowText(state, kTextBytes, "stty -ixon; "); }
BENCHMARK(BM_FiftyMegabytes)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_FiveMegabytesHostStopsAtXoff(benchmark::State& state) {
  ShowText(state, kTextBytes / 10, "");
}
BENCHMARK(BM_FiveMegabytesHostStopsAtXoff)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// A host at 19200 baud: 192 bytes every 100 ms.
const char kPacedHost[] =
    "i=0; while :; do i=$((i+1)); printf 'paced line %06d of the host at 19200 baud "
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\\r\\n' $i | head -c 192; sleep 0.1; done";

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
