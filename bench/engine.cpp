// The engine's speed on four generated host streams of 16 MiB each, fed one byte a call
// through FeedChar as terminal mode does, beside libvterm (with its screen layer, fed in
// 4 KiB writes, its best case) on the same bytes in the same run, best of five runs each.
// Also counts the heap allocations the engine makes while it runs: there must be none.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/work_area.h"

#ifdef __has_include
#if __has_include(<vterm.h>)
#include <vterm.h>
// Without the libvterm header this stays undefined, its benchmark is not built, and PrintTable
// shows dashes in the libvterm columns.
#define HAVE_VTERM 1
#endif
#endif

// --- allocation counter ------------------------------------------------------------------

// Replacing the global allocator makes GCC see malloc'd memory freed by delete; that pairing
// is the point here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static bool countAllocations = false;
// A plain counter with no lock, zeroed by BM_Zanto before each run of a stream; operator new adds
// to it only while countAllocations is set.
static size_t allocations = 0;

// A request for zero bytes becomes malloc(1), because malloc(0) may return null and would then be
// taken for exhausted memory and throw.
void* operator new(size_t n) {
  if (countAllocations) ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Forwards to the single-object form, so an array allocation is counted once.
void* operator new[](size_t n) { return operator new(n); }
// Each delete form must release with free, since the memory comes from malloc above.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

// A lower bound of 16,777,216 bytes: each generator stops after the piece that reaches it, so a
// stream may run slightly over. The speeds are computed from the real size.
constexpr size_t kStreamSize = 16u << 20;

// --- stream generators -------------------------------------------------------------------

struct Rng {
  // The whole state of the generator. Each stream starts from its own fixed seed (1 to 4), so its
  // bytes are the same from run to run and figures can be compared.
  uint64_t s;
  uint32_t Next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    // The multiplication wraps modulo 2^64, which leaves the low bits with short periods; only the
    // top 31 bits are handed out.
    return uint32_t(s >> 33);
  }
  // Both ends are included: Range(1, 9) takes Next() % 9, which is 0 to 8, and adds 1. hi must not
  // be below lo, as hi = lo - 1 would divide by zero.
  int Range(int lo, int hi) { return lo + int(Next() % uint32_t(hi - lo + 1)); }
};

std::string Word(Rng& r) {
  std::string w;
  for (int n = r.Range(1, 9); n > 0; --n) w += char('a' + r.Range(0, 25));
  return w;
}

// Adds words until the next one would pass maxLen, counting the space after each. The result can
// be empty: with maxLen 4, a first word of four letters needs five places.
std::string Line(Rng& r, int maxLen) {
  std::string line;
  for (;;) {
    std::string w = Word(r);
    if (int(line.size() + w.size() + 1) > maxLen) break;
    line += w;
    line += ' ';
  }
  return line;
}

// Lines have at most 79 characters, so on an 80-column screen it is the CR LF that moves to the
// next row, not a wrap.
std::string PlainScrollingText() {
  Rng r{1};
  std::string s;
  while (s.size() < kStreamSize) s += Line(r, r.Range(10, 79)) + "\r\n";
  return s;
}

std::string SgrListing() {
  Rng r{2};
  const char* styles[] = {"\x1b[1m", "\x1b[4m", "\x1b[7m", "\x1b[1;5m", "\x1b[1;7m", "\x1b[0;1m"};
  std::string s;
  while (s.size() < kStreamSize) {
    s += styles[r.Range(0, 5)];
    s += Word(r) + "." + Word(r).substr(0, 3);
    // Attributes end before the padding, so underline or reverse does not run on into the blanks.
    s += "\x1b[0m";
    s += std::string(size_t(r.Range(1, 12)), ' ');
    s += std::to_string(r.Range(1, 999999)) + "  ";
    s += "\x1b[1m" + std::to_string(r.Range(1, 28)) + "-DEC-2026\x1b[22m ";
    // The widest row is 13 + 12 + 8 + 12 + 15 = 60 columns, so rows do not wrap at 80.
    s += (r.Range(0, 3) == 0 ? "\x1b[7m(RWED,RWED,RE,)\x1b[27m" : "(RWE,RE,,)");
    s += "\r\n";
  }
  return s;
}

std::string FullScreenUpdates() {
  Rng r{3};
  std::string s;
  while (s.size() < kStreamSize) {
    // The ranges do not overlap, so top is above bottom in every case; the smallest region, 10 to
    // 14, has five rows.
    int top = r.Range(1, 10), bottom = r.Range(14, 24);
    s += "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r";
    for (int i = 0; i < 24; ++i) {
      // Column 60 plus at most 20 characters ends at column 79, short of the right edge; the erase
      // that follows clears the rest of the row.
      s += "\x1b[" + std::to_string(r.Range(1, 24)) + ";" + std::to_string(r.Range(1, 60)) + "H";
      s += Line(r, 20);
      s += "\x1b[K";
    }
    // ESC M on the top row of the region scrolls the region down.
    for (int i = r.Range(1, 4); i > 0; --i) s += "\x1b[" + std::to_string(top) + ";1H\x1bM" + Line(r, 40);
    // ESC D on the bottom row scrolls the region up. The literal is split because D is a hex digit
    // and would otherwise be read as part of the \x1b escape.
    for (int i = r.Range(1, 4); i > 0; --i) s += "\x1b[" + std::to_string(bottom) + ";1H\x1b" "D" + Line(r, 40);
    s += "\x1b[r\x1b[24;1H\x1b[2K" + Line(r, 70);
  }
  return s;
}

std::string LineDrawing() {
  Rng r{4};
  std::string s;
  while (s.size() < kStreamSize) {
    // The box fits the screen: its last row is at most 20 + 2 = 22, and its top edge, width plus
    // two corners, ends at most at column 50 + 30 - 1 = 79.
    int row = r.Range(2, 20), col = r.Range(1, 50), width = r.Range(4, 28);
    // ESC 7 saves the cursor and ESC 8 after the box restores it, so the edit and text below act
    // where the previous round left off. The literals are split because 7 and 8 are hex digits
    // too.
    s += "\x1b" "7\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
    s += "\x1b(0l" + std::string(size_t(width), 'q') + "k\x1b(B";
    s += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col) + "H";
    s += "\x1b(0x\x1b(B" + Line(r, width).substr(0, size_t(width)) + "\x1b(0x\x1b(B";
    s += "\x1b[" + std::to_string(row + 2) + ";" + std::to_string(col) + "H";
    s += "\x1b(0m" + std::string(size_t(width), 'q') + "j\x1b(B\x1b" "8";
    switch (r.Range(0, 3)) {
      case 0: s += "\x1b[" + std::to_string(r.Range(1, 3)) + "L"; break;
      case 1: s += "\x1b[" + std::to_string(r.Range(1, 3)) + "M"; break;
      case 2: s += "\x1b[" + std::to_string(r.Range(1, 8)) + "@"; break;
      case 3: s += "\x1b[" + std::to_string(r.Range(1, 8)) + "P"; break;
    }
    s += Line(r, 30);
  }
  return s;
}

struct Stream {
  const char* name;
  std::string bytes;
};

// Built on the first call and kept until exit. main hands out pointers to the elements, so the
// vector must not grow or be reordered afterwards.
std::vector<Stream>& Streams() {
  static std::vector<Stream> streams = {{"plain text, scrolling", PlainScrollingText()},
                                        {"SGR listing", SgrListing()},
                                        {"full-screen CUP/EL/region", FullScreenUpdates()},
                                        {"line drawing, IL/DL/ICH/DCH", LineDrawing()}};
  return streams;
}

struct Figures {
  double ours = 0, theirs = 0;
  size_t allocs = 0;
};
// Keyed by stream name, which is how the separate benchmarks of one stream meet in one table row.
std::map<std::string, Figures> figures;

// Decimal megabytes: 16 MiB in 0.1 s gives about 167.8, not 160.
double MBps(size_t bytes, std::chrono::steady_clock::duration d) {
  return double(bytes) / 1e6 / std::chrono::duration<double>(d).count();
}

// --- the two engines ---------------------------------------------------------------------

uint16_t printRequest, printFirstRow, printLastRow, noLocalEcho;
uint8_t hold, leftSet[4];

void StartEngine() {
  ResetEngine();
  InitEngine();
  SetHostVariables(printRequest, printFirstRow, printLastRow, noLocalEcho);
  SetHoldFlag(leftSet, hold);
  UseUsAscii();
  // ESC c is the terminal's full reset, fed before the clock starts. It happens once per
  // benchmark, so later runs of a stream begin in the state the previous run left.
  uint8_t c = 0x1B;
  FeedChar(c);
  c = 'c';
  FeedChar(c);
}

void BM_Zanto(benchmark::State& state, const Stream* stream) {
  StartEngine();
  auto best = std::chrono::steady_clock::duration::max();
  size_t allocs = 0;
  for (auto _ : state) {
    allocations = 0;
    // Counting covers only the feeding loop and clock reads; the map and counter work below
    // allocates and must stay outside.
    countAllocations = true;
    auto t0 = std::chrono::steady_clock::now();
    for (char ch : stream->bytes) {
      uint8_t b = uint8_t(ch);
      FeedChar(b);
    }
    auto d = std::chrono::steady_clock::now() - t0;
    countAllocations = false;
    allocs += allocations;
    if (d < best) best = d;
    // Nothing here reads the engine's replies, so they are dropped between runs, after the
    // duration has been taken.
    unsaved.reply_count = unsaved.reply_read = 0;
  }
  state.SetBytesProcessed(int64_t(state.iterations() * stream->bytes.size()));
  state.counters["allocs"] = double(allocs);
  figures[stream->name].ours = MBps(stream->bytes.size(), best);
  // The sum over all runs, not the best run's count, so a single allocation in any of them shows.
  figures[stream->name].allocs = allocs;
}

#ifdef HAVE_VTERM
void BM_Libvterm(benchmark::State& state, const Stream* stream) {
  VTerm* vt = vterm_new(24, 80);
  // With UTF-8 off, libvterm takes the stream as single bytes.
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  char discard[256];
  auto best = std::chrono::steady_clock::duration::max();
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    const std::string& s = stream->bytes;
    for (size_t at = 0; at < s.size(); at += 4096) {
      // The last write is cut to what remains, so it does not read past the string.
      vterm_input_write(vt, s.data() + at, std::min<size_t>(4096, s.size() - at));
      // Replies are drained inside the timed span, to keep the output buffer from filling.
      while (vterm_output_read(vt, discard, sizeof discard) > 0) {
      }
    }
    auto d = std::chrono::steady_clock::now() - t0;
    if (d < best) best = d;
  }
  state.SetBytesProcessed(int64_t(state.iterations() * stream->bytes.size()));
  figures[stream->name].theirs = MBps(stream->bytes.size(), best);
  vterm_free(vt);
}
#endif

void PrintTable() {
  std::printf("\n%-30s %12s %12s %8s %8s\n", "stream (16 MiB, FeedChar a byte)", "zanto MB/s", "libvterm MB/s",
              "ratio", "allocs");
  for (const Stream& s : Streams()) {
    // A stream left out by a benchmark filter gets an empty entry here and prints as zero.
    const Figures& f = figures[s.name];
    if (f.theirs > 0)
      std::printf("%-30s %12.1f %12.1f %7.1fx %8zu\n", s.name, f.ours, f.theirs, f.ours / f.theirs, f.allocs);
    else
      std::printf("%-30s %12.1f %12s %8s %8zu\n", s.name, f.ours, "-", "-", f.allocs);
  }
}

}  // namespace

// All four streams are generated before the first benchmark is registered, so that work falls in
// no timing. Five fixed iterations give both engines the same number of tries for their best.
int main(int argc, char** argv) {
  for (const Stream& s : Streams()) {
    benchmark::RegisterBenchmark((std::string("zanto/") + s.name).c_str(), BM_Zanto, &s)
        ->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef HAVE_VTERM
    benchmark::RegisterBenchmark((std::string("libvterm/") + s.name).c_str(), BM_Libvterm, &s)
        ->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Printed after the library's own report, when all figures are in.
  PrintTable();
  return 0;
}
