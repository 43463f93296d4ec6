// Kermit transfers over a pty against Debian's C-Kermit as the server: a 4 MiB file sent
// and fetched at full speed, beside C-Kermit's own client moving the same file with the
// same packet settings (94-byte packets, window 1, block check 1, no repeat counts, every
// control character prefixed) in the same run; and a text file on a 19200-baud line
// (zanto-vmshost --baud 19200), as payload bytes a second and the share of the line's
// 1,920 bytes a second.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "kermit/commands.h"
#include "kermit/host_kermit.h"
#include "kermit/scripted.h"
#include "kermit/transfer.h"
#include "localfiles/dosfs/dosfs.h"
#include "localfiles/file_ops.h"
#include "platform/headless.h"
#include "shell/conversion.h"
#include "shell/saved_state.h"

namespace {

constexpr size_t kBigFile = 4 * 1024 * 1024;
constexpr size_t kSlowTextFile = 24 * 1024;
// 19200 baud at ten bits a byte: start, eight data, stop.
constexpr double kLineBytesPerSecond = 1920.0;

std::string workDir;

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

HeadlessFrontend display;

// -Y skips the user's init file and -x starts server mode; exec lets kermit take the shell's place
// on the line. dir must hold no single quote.
std::string ServerLine(const std::string& dir) {
  return "exec:cd '" + dir + "' && exec kermit -Y -x";
}

// One of our transactions, timed from its first packet to its last.
double OurTransfer(const std::string& line, const std::string& wait, uint8_t hostType,
                   bool send, const char* name, const std::string& localDir, bool text) {
  ScriptedLine settings;
  settings.line = line;
  settings.hostType = hostType;
  // Files are named below without a path, so the working directory decides where the local end
  // reads or writes. It changes for the whole process, which later transfers bear because Dir
  // returns absolute paths.
  chdir(localDir.c_str());
  StartScriptedTransfers(display, settings);
  // The host's greeting or prompt must arrive before any packet is sent. Zero seconds is the
  // failure value that Report looks for.
  if (!WaitForText(wait)) return 0;
  BuildTransferTable(ShortStr(), ShortStr());
  const ShortStr fileType(text ? kFileTypeAscii : kFileTypeBinary);
  KermitStatus status;
  StartHostKermit(fileType, status);
  double seconds = 0;
  // Started after the host's Kermit is up, so connecting and start-up are not charged to the
  // transfer.
  auto start = std::chrono::steady_clock::now();
  if (send) {
    bool failed = false;
    OpenBufferedRead(transferFile, ShortStr(name), failed);
    // This shared flag goes with transferFile and has to follow the result of the open.
    transferFileOpen = !failed;
    SendOneFile(transferFile, ShortStr(name), status);
  } else {
    ReceiveFromServer('I', ShortStr(name), ShortStr("*.*"), status);
  }
  // Taken before the closing steps, which would otherwise count as transfer time.
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  FinishFile(status, false);
  if (hostType == kHostVax) EndTransfer(ShortStr());
  StopScriptedTransfers();
  // A transfer that ended in any other status yields 0, so its time is not reported as a speed.
  return status == kKermitOk ? seconds : 0;
}

// Hands the measured seconds to the library, as UseManualTime requires. The counter is overwritten
// at each iteration, so it shows the last transfer: 4 MiB in 20 s gives about 209,715 bytes a
// second.
void Report(benchmark::State& state, double seconds, size_t bytes) {
  if (seconds <= 0) {
    state.SkipWithError("transfer failed");
    return;
  }
  state.SetIterationTime(seconds);
  state.counters["payload_B/s"] = double(bytes) / seconds;
}

void BM_ZantoSend4MiB(benchmark::State& state) {
  for (auto _ : state) {
    std::string host = Dir("zs_host");
    Report(state, OurTransfer(ServerLine(host), "READY TO SERVE", kHostOther, true, "BIG.BIN",
                              Dir("pc"), false), kBigFile);
  }
}

// The reverse of the send: the server runs in pc, where the source file is, and the copy arrives
// in a directory of its own, so the source is not overwritten.
void BM_ZantoGet4MiB(benchmark::State& state) {
  for (auto _ : state) {
    Report(state, OurTransfer(ServerLine(Dir("pc")), "READY TO SERVE", kHostOther, false,
                              "BIG.BIN", Dir("zg_here"), false), kBigFile);
  }
}

// C-Kermit's client against the same server; its own figure of characters a second.
double CKermitTransfer(bool send) {
  // The script is rewritten for each transfer. It prints its CPS line only if the connection and
  // transfer succeeded, then sends finish to end the server.
  std::string script = workDir + "/client.ksc";
  std::string serverDir = Dir(send ? "cs_host" : "pc");
  std::ofstream(script) << "set host /pty sh -c \"cd '" << serverDir
                        << "' && exec kermit -Y -x\"\n"
                           "if fail exit 1\n"
                           "set streaming off\nset reliable off\nset window 1\n"
                           "set block-check 1\nset repeat counts off\n"
                           // Every control character prefixed, as ours are: C-Kermit's
                           // default leaves half of them bare and so packs more into a packet.
                           "set prefixing all\n"
                           "set send packet-length 94\nset receive packet-length 94\n"
                           "set file type binary\nset transfer display none\n"
                        << (send ? "send BIG.BIN\n" : "get BIG.BIN\n")
                        << "if fail exit 1\necho CPS \\v(cps)\nfinish\nexit 0\n";
  // The client starts in the directory opposite to the server's. -Y keeps the user's own settings
  // from changing the packet settings in the script.
  std::string cmd = "cd '" + Dir(send ? "pc" : "cg_here") + "' && kermit '" + script +
                    "' -Y -q 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return 0;
  char row[256];
  // Stays 0 if the script exits before its CPS line, which makes the function return the failure
  // value.
  double cps = 0;
  while (std::fgets(row, sizeof row, p))
    if (std::sscanf(row, "CPS %lf", &cps) == 1) break;
  // Reads on to end of file, so the client can write its remaining output and finish before the
  // pipe is closed.
  while (std::fgets(row, sizeof row, p)) {
  }
  pclose(p);
  // Turns the rate back into seconds, so Report can treat both clients alike: at 200,000
  // characters a second, 4,194,304 bytes make about 21 s.
  return cps > 0 ? double(kBigFile) / cps : 0;
}

void BM_CKermitSend4MiB(benchmark::State& state) {
  for (auto _ : state) Report(state, CKermitTransfer(true), kBigFile);
}

void BM_CKermitGet4MiB(benchmark::State& state) {
  for (auto _ : state) Report(state, CKermitTransfer(false), kBigFile);
}

// The simulated host comes from the build directory, with dir as its root.
std::string SlowLine(const std::string& dir) {
  return std::string("exec:'") + ZANTO_BUILD_DIR + "/zanto-vmshost' --baud 19200 --root '" + dir +
         "'";
}

void ReportLine(benchmark::State& state, double seconds) {
  Report(state, seconds, kSlowTextFile);
  // For example, 24,576 bytes in 16 s are 1,536 a second, 80% of 1,920. A failed transfer gets no
  // share, which also avoids dividing by zero.
  if (seconds > 0) state.counters["line_share_%"] = 100.0 * kSlowTextFile / seconds / kLineBytesPerSecond;
}

// Here the host shows a "$ " prompt instead of starting as a server, and kHostVax makes
// OurTransfer finish with EndTransfer.
void BM_ZantoSendText19200(benchmark::State& state) {
  for (auto _ : state)
    ReportLine(state, OurTransfer(SlowLine(Dir("slow_host")), "$ ", kHostVax, true, "TEXT.TXT",
                                  Dir("pc"), true));
}

void BM_ZantoGetText19200(benchmark::State& state) {
  for (auto _ : state)
    ReportLine(state, OurTransfer(SlowLine(Dir("pc")), "$ ", kHostVax, false, "TEXT.TXT",
                                  Dir("slow_here"), true));
}

}  // namespace

// Manual time uses the seconds given to SetIterationTime, leaving out the set-up around each
// transfer. The iteration count is fixed because each one moves a whole file.
BENCHMARK(BM_ZantoSend4MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CKermitSend4MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ZantoGet4MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CKermitGet4MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
// Once is enough for a slow line: 24,576 bytes at 1,920 a second take at least 12.8 s.
BENCHMARK(BM_ZantoSendText19200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ZantoGetText19200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  // A writable array, because mkdtemp replaces the X's in place.
  char tmpl[] = "/tmp/zanto-bench-kermit-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  workDir = tmpl;
  // Both source files are made once in pc, which serves as the local side of the sends and the
  // server's side of the gets.
  WriteFile(Dir("pc") + "/BIG.BIN", kBigFile, false);
  WriteFile(Dir("pc") + "/TEXT.TXT", kSlowTextFile, true);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::system(("rm -rf '" + workDir + "'").c_str());
  return 0;
}
