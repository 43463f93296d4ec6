// The engine's speed on six generated host streams of 16 MiB each, beside libvterm (with its
// screen layer) on the same bytes in the same run:
// - in process: ours through FeedChars in 4 KiB calls, as terminal mode feeds a block from
//   the ring, and through FeedChar a byte; libvterm in 4 KiB writes, its best case;
// - as whole processes: zanto-replay FILE beside bench/vterm-replay FILE, a small libvterm
//   program that reads the same file in 4 KiB writes; wall time and peak memory.
// The sides alternate (ours, libvterm, ours, ...) for a number of rounds (--rounds=N,
// default 7), so a change of load hits both; the table gives the best and the median.
// The heap allocations the engine makes while it runs are counted: there must be none.
// --streams-to=DIR writes the six streams into DIR as files (for a profiler) and ends.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/work_area.h"

#ifdef __has_include
#if __has_include(<vterm.h>)
#include <vterm.h>
#define HAVE_VTERM 1
#endif
#endif

extern char** environ;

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

constexpr size_t kStreamSize = 16u << 20;
constexpr size_t kWriteSize = 4096;
int rounds = 7;

// --- stream generators -------------------------------------------------------------------

struct Rng {
  uint64_t s;
  uint32_t Next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(s >> 33);
  }
  int Range(int lo, int hi) { return lo + int(Next() % uint32_t(hi - lo + 1)); }
  bool OneIn(int n) { return Range(1, n) == 1; }
};

std::string Num(int n) { return std::to_string(n); }
std::string Cup(int row, int col) { return "\x1b[" + Num(row) + ";" + Num(col) + "H"; }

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
    int top = r.Range(1, 10), bottom = r.Range(14, 24);
    s += "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r";
    for (int i = 0; i < 24; ++i) {
      s += "\x1b[" + std::to_string(r.Range(1, 24)) + ";" + std::to_string(r.Range(1, 60)) + "H";
      s += Line(r, 20);
      s += "\x1b[K";
    }
    for (int i = r.Range(1, 4); i > 0; --i)
      s += "\x1b[" + std::to_string(top) + ";1H\x1bM" + Line(r, 40);
    for (int i = r.Range(1, 4); i > 0; --i)
      s += "\x1b[" + std::to_string(bottom) +
           ";1H\x1b"
           "D" +
           Line(r, 40);
    s += "\x1b[r\x1b[24;1H\x1b[2K" + Line(r, 70);
  }
  return s;
}

std::string LineDrawing() {
  Rng r{4};
  std::string s;
  while (s.size() < kStreamSize) {
    int row = r.Range(2, 20), col = r.Range(1, 50), width = r.Range(4, 28);
    s += "\x1b"
         "7\x1b[" +
         std::to_string(row) + ";" + std::to_string(col) + "H";
    s += "\x1b(0l" + std::string(size_t(width), 'q') + "k\x1b(B";
    s += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col) + "H";
    s += "\x1b(0x\x1b(B" + Line(r, width).substr(0, size_t(width)) + "\x1b(0x\x1b(B";
    s += "\x1b[" + std::to_string(row + 2) + ";" + std::to_string(col) + "H";
    s += "\x1b(0m" + std::string(size_t(width), 'q') +
         "j\x1b(B\x1b"
         "8";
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

// A box of DEC line drawing, its corners at (row, col) and (row + h - 1, col + w - 1), the
// set chosen by designation into G0 or by SO/SI with the set designated into G1.
std::string Box(Rng& r, int row, int col, int h, int w) {
  const bool shifted = r.OneIn(2);
  const std::string on = shifted ? "\x0e" : "\x1b(0", off = shifted ? "\x0f" : "\x1b(B";
  std::string s = shifted ? "\x1b)0" : "";
  std::string bar(size_t(w - 2), 'q');
  s += Cup(row, col) + on + "l" + bar + "k" + off;
  for (int y = row + 1; y < row + h - 1; ++y) {
    s += Cup(y, col) + on + "x" + off;
    if (r.OneIn(2)) s += Line(r, w - 2).substr(0, size_t(w - 2));
    s += Cup(y, col + w - 1) + on + "x" + off;
  }
  s += Cup(row + h - 1, col) + on + "m" + bar + "j" + off;
  return s;
}

// What vttest's screens send, one test after another: boxes in DEC line drawing, DECSC and
// DECRC, ICH/DCH/IL/DL/ECH, insert mode with text typed into it, tab stops set, cleared and
// used, DECOM and DECAWM switched, DECALN, double-width and double-height lines, attribute
// combinations, national sets and single shifts, and now and then a DA or DSR query.
std::string VttestMix() {
  Rng r{5};
  std::string s;
  while (s.size() < kStreamSize) {
    if (r.OneIn(4)) s += "\x1b[2J\x1b[H";
    switch (r.Range(0, 12)) {
      case 0:
      case 1: {
        int h = r.Range(3, 12), w = r.Range(4, 60);
        s += Box(r, r.Range(1, 25 - h), r.Range(1, 81 - w), h, w);
        break;
      }
      case 2:
        for (int i = r.Range(1, 4); i > 0; --i) {
          s += "\x1b"
               "7" +
               Cup(r.Range(1, 24), r.Range(1, 60)) + "\x1b[" + Num(r.Range(0, 7)) + "m";
          s += Line(r, 20) +
               "\x1b"
               "8" +
               Line(r, 10);
        }
        break;
      case 3:  // a filled area edited by character and line insert and delete
        for (int y = r.Range(1, 12), n = r.Range(3, 10); n > 0; --n, ++y)
          s += Cup(y, 1) + Line(r, 79);
        for (int i = r.Range(2, 8); i > 0; --i) {
          s += Cup(r.Range(1, 24), r.Range(1, 79)) + "\x1b[" + Num(r.Range(1, 10));
          s += "@PLMX"[r.Range(0, 4)];
        }
        break;
      case 4:  // insert mode: a line, then text typed into its middle
        s += Cup(r.Range(1, 24), 1) + Line(r, 70) + Cup(r.Range(1, 24), r.Range(1, 40));
        s += "\x1b[4h" + Line(r, 30) + "\x1b[4l";
        break;
      case 5: {  // tab stops: all cleared, some set, text between them, cleared one by one
        s += "\x1b[3g";
        std::vector<int> stops;
        for (int c = r.Range(2, 9); c < 80; c += r.Range(3, 12)) stops.push_back(c);
        for (int c : stops) s += Cup(1, c) + "\x1bH";
        for (int y = r.Range(2, 10), n = r.Range(2, 8); n > 0; --n, ++y) {
          s += Cup(y, 1);
          for (int i = r.Range(2, 7); i > 0; --i) s += Word(r).substr(0, 2) + "\t";
          s += "*";
        }
        for (int c : stops)
          if (r.OneIn(2)) s += Cup(1, c) + "\x1b[g";
        s += "\x1b[3g";
        for (int c = 9; c < 80; c += 8) s += Cup(1, c) + "\x1bH";
        break;
      }
      case 6: {  // origin mode inside a region, text scrolling in it
        int top = r.Range(1, 12), bottom = r.Range(top + 2, 24);
        s += "\x1b[" + Num(top) + ";" + Num(bottom) + "r\x1b[?6h";
        for (int i = r.Range(2, 8); i > 0; --i)
          s += Cup(r.Range(1, bottom - top + 1), r.Range(1, 50)) + Line(r, 30);
        s += Cup(bottom - top + 1, 1);
        for (int i = r.Range(1, 6); i > 0; --i) s += "\r\n" + Line(r, 60);
        s += "\x1b[?6l\x1b[r";
        break;
      }
      case 7:  // auto-wrap on across several rows, then off against the margin
        s += "\x1b[?7h" + Cup(r.Range(1, 24), r.Range(1, 80));
        for (int n = r.Range(100, 400); n > 0; --n) s += char('A' + n % 26);
        s += "\x1b[?7l" + Cup(r.Range(1, 24), r.Range(40, 80));
        for (int n = r.Range(50, 100); n > 0; --n) s += char('a' + n % 26);
        s += "\x1b[?7h";
        break;
      case 8:  // DECALN, then text over the frame
        s += "\x1b#8" + Cup(r.Range(1, 24), r.Range(1, 40)) + Line(r, 40);
        break;
      case 9:  // double-width and double-height lines
        for (int y = r.Range(1, 18), n = r.Range(1, 3); n > 0; --n, y += 2) {
          switch (r.Range(0, 2)) {
            case 0: s += Cup(y, 1) + "\x1b#6" + Line(r, 40); break;
            case 1:
              s += Cup(y, 1) + "\x1b#3" + Line(r, 40) + Cup(y + 1, 1) + "\x1b#4" + Line(r, 40);
              break;
            case 2: s += Cup(y, 1) + "\x1b#5" + Line(r, 70); break;
          }
        }
        break;
      case 10: {  // attribute combinations
        const int sgr[] = {0, 1, 4, 5, 7, 22, 24, 25, 27};
        for (int i = r.Range(2, 8); i > 0; --i) {
          s += "\x1b[" + Num(sgr[r.Range(0, 8)]);
          for (int k = r.Range(0, 3); k > 0; --k) s += ";" + Num(sgr[r.Range(0, 8)]);
          s += "m" + Line(r, 16);
        }
        s += "\x1b[m";
        break;
      }
      case 11:  // national sets and single shifts
        s += Cup(r.Range(1, 24), 1) + "\x1b(A" + Line(r, 20) + "#[]\x1b(B" + Line(r, 20);
        s += std::string("\x1b*<\x1bN") + char(r.Range(0x41, 0x7E)) + "\x1bO" +
             char(r.Range(0x60, 0x7E)) + Line(r, 20);
        break;
      case 12:  // a report asked for: DA, DSR, cursor position
        s += r.OneIn(2) ? "\x1b[c" : r.OneIn(2) ? "\x1b[5n" : "\x1b[6n";
        s += Line(r, 40) + "\r\n";
        break;
    }
  }
  return s;
}

// A full-screen editor at work: the screen drawn row by row with CUP and EL, a status line
// in reverse video, scrolling regions set for each view with RI, IND and NEL scrolling
// inside them, EL and ED in their three forms, a share of the session in 8-bit C1 controls,
// and text with Latin-1 letters (GR bytes).
std::string EditorSession() {
  Rng r{6};
  const char latin[] = "\xe4\xf6\xe5\xe9\xfc\xc4\xd6\xc5";
  auto text = [&](int maxLen) {
    std::string line = Line(r, maxLen);
    for (char& c : line)
      if (c != ' ' && r.OneIn(12)) c = latin[r.Range(0, 7)];
    return line;
  };
  std::string s;
  while (s.size() < kStreamSize) {
    const bool c1 = r.OneIn(3);
    const std::string csi = c1 ? "\x9b" : "\x1b[";
    const std::string ind = c1 ? "\x84"
                               : "\x1b"
                                 "D",
                      nel = c1 ? "\x85"
                               : "\x1b"
                                 "E",
                      ri = c1 ? "\x8d" : "\x1bM";
    auto cup = [&](int row, int col) { return csi + Num(row) + ";" + Num(col) + "H"; };
    auto status = [&]() {
      return cup(24, 1) + csi + "7m " + Word(r) + ".c  line " + Num(r.Range(1, 9999)) + "  col " +
             Num(r.Range(1, 80)) + std::string(size_t(r.Range(20, 50)), ' ') + csi + "0m" + csi +
             "K";
    };
    // A new view: every row drawn.
    s += csi + "r" + csi + "H" + csi + "2J";
    for (int y = 1; y <= 23; ++y) s += cup(y, 1) + text(r.Range(0, 79)) + csi + "K";
    s += status();
    for (int edits = r.Range(4, 12); edits > 0; --edits) {
      switch (r.Range(0, 6)) {
        case 0: {  // scroll forward inside a region
          int top = r.Range(1, 10), bottom = r.Range(top + 3, 23);
          s += csi + Num(top) + ";" + Num(bottom) + "r" + cup(bottom, 1);
          for (int i = r.Range(1, 10); i > 0; --i)
            s += (r.OneIn(2) ? ind : "\n") + "\r" + text(79) + csi + "K";
          s += csi + "r";
          break;
        }
        case 1: {  // scroll back inside a region
          int top = r.Range(1, 10), bottom = r.Range(top + 3, 23);
          s += csi + Num(top) + ";" + Num(bottom) + "r" + cup(top, 1);
          for (int i = r.Range(1, 10); i > 0; --i) s += ri + text(79) + csi + "K\r";
          s += csi + "r";
          break;
        }
        case 2: {  // NEL down a region, lines typed after each
          int top = r.Range(1, 10), bottom = r.Range(top + 3, 23);
          s += csi + Num(top) + ";" + Num(bottom) + "r" + cup(r.Range(top, bottom), 1);
          for (int i = r.Range(2, 12); i > 0; --i) s += nel + text(60) + csi + "K";
          s += csi + "r";
          break;
        }
        case 3:  // a line typed into and the rest of it erased
          s += cup(r.Range(1, 23), r.Range(1, 60)) + text(20) + csi + "0K";
          break;
        case 4:  // the cursor to every row
          for (int y = 1; y <= 23; ++y) s += cup(y, r.Range(1, 80)) + text(r.Range(2, 12));
          break;
        case 5:  // the other erases
          s += cup(r.Range(1, 23), r.Range(1, 80)) + csi + "1K" + cup(r.Range(1, 23), 1) + csi +
               "2K";
          s += cup(r.Range(12, 23), r.Range(1, 80)) + csi + (r.OneIn(2) ? "J" : "1J");
          break;
        case 6: s += status(); break;
      }
    }
  }
  return s;
}

struct Stream {
  const char* name;
  std::function<std::string()> make;
  std::string bytes = {};
  std::string path = {};  // the stream as a file, for the whole-process runs
};

std::vector<Stream>& Streams() {
  static std::vector<Stream> streams = {{"plain text, scrolling", PlainScrollingText},
                                        {"SGR listing", SgrListing},
                                        {"full-screen CUP/EL/region", FullScreenUpdates},
                                        {"line drawing, IL/DL/ICH/DCH", LineDrawing},
                                        {"vttest-like mix", VttestMix},
                                        {"editor-like, C1 and GR", EditorSession}};
  return streams;
}

const std::string& Bytes(Stream& s) {
  if (s.bytes.empty()) s.bytes = s.make();
  return s.bytes;
}

// --- samples -----------------------------------------------------------------------------

struct Samples {
  std::vector<double> mbps;  // one a round
  double Best() const { return mbps.empty() ? 0 : *std::max_element(mbps.begin(), mbps.end()); }
  double Median() const {
    if (mbps.empty()) return 0;
    std::vector<double> v = mbps;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  }
};

struct InProcess {
  Samples bulk, byteAtATime, vterm;
  size_t allocs = 0;
};
struct WholeProcess {
  Samples zanto, vterm;
  long zantoPeakKiB = 0, vtermPeakKiB = 0;
  bool ran = false;
};
std::map<std::string, InProcess> inProcess;
std::map<std::string, WholeProcess> wholeProcess;

template <typename F>
double TimeMBps(size_t bytes, F run) {
  auto t0 = std::chrono::steady_clock::now();
  run();
  auto d = std::chrono::steady_clock::now() - t0;
  return double(bytes) / 1e6 / std::chrono::duration<double>(d).count();
}

// --- the two engines in process ----------------------------------------------------------

uint16_t printRequest, printFirstRow, printLastRow, noLocalEcho;
uint8_t hold, leftSet[4];

void StartEngine() {
  ResetEngine();
  InitEngine();
  SetHostVariables(printRequest, printFirstRow, printLastRow, noLocalEcho);
  SetHoldFlag(leftSet, hold);
  UseUsAscii();
  const uint8_t reset[] = {0x1B, 'c'};
  FeedChars(reset, sizeof reset);
}

// The replies a stream asks for are taken as terminal mode would take them, after each block.
void DropReplies() { unsaved.reply_count = unsaved.reply_read = 0; }

void FeedInBlocks(const std::string& s) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data());
  for (size_t at = 0; at < s.size();) {
    size_t end = std::min(at + kWriteSize, s.size());
    while (at < end) {
      at += FeedChars(p + at, end - at);
      printRequest = 0;  // a request stops the block; the host program acts on it
    }
    DropReplies();
  }
}

void FeedByteAtATime(const std::string& s) {
  size_t fed = 0;
  for (char ch : s) {
    uint8_t b = uint8_t(ch);
    FeedChar(b);
    if (++fed % kWriteSize == 0) DropReplies();
  }
}

#ifdef HAVE_VTERM
double FeedVterm(const std::string& s) {
  VTerm* vt = vterm_new(24, 80);
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  char discard[256];
  double mbps = TimeMBps(s.size(), [&] {
    for (size_t at = 0; at < s.size(); at += kWriteSize) {
      vterm_input_write(vt, s.data() + at, std::min(kWriteSize, s.size() - at));
      while (vterm_output_read(vt, discard, sizeof discard) > 0) {}
    }
  });
  vterm_free(vt);
  return mbps;
}
#endif

template <typename F>
double CountingAllocations(size_t& count, F run) {
  allocations = 0;
  countAllocations = true;
  double result = run();
  countAllocations = false;
  count += allocations;
  return result;
}

void BM_InProcess(benchmark::State& state, Stream* stream) {
  const std::string& s = Bytes(*stream);
  InProcess& f = inProcess[stream->name];
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round) {
      StartEngine();
      f.bulk.mbps.push_back(CountingAllocations(
          f.allocs, [&] { return TimeMBps(s.size(), [&] { FeedInBlocks(s); }); }));
#ifdef HAVE_VTERM
      f.vterm.mbps.push_back(FeedVterm(s));
#endif
      StartEngine();
      f.byteAtATime.mbps.push_back(CountingAllocations(
          f.allocs, [&] { return TimeMBps(s.size(), [&] { FeedByteAtATime(s); }); }));
    }
  }
  state.counters["zanto_MBps"] = f.bulk.Best();
  state.counters["libvterm_MBps"] = f.vterm.Best();
  state.counters["allocs"] = double(f.allocs);
}

// --- whole processes ---------------------------------------------------------------------

const std::string kZantoReplay = std::string(ZANTO_BUILD_DIR) + "/zanto-replay";
const std::string kVtermReplay = std::string(ZANTO_BUILD_DIR) + "/bench/vterm-replay";

// The whole-process runs are started by a small process forked before the streams are made:
// a child started from the bench itself would count the bench's 100 MiB of streams in its
// peak memory, which Linux carries across exec.
struct Launcher {
  int requests = -1, answers = -1;
} launcher;

struct ProcessRun {
  double seconds = 0;
  long peakKiB = 0;
  bool ok = false;
};

// In the launcher: runs PROGRAM FILE, its output to /dev/null, and times it.
ProcessRun Spawn(const std::string& program, const std::string& file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()), nullptr};
  pid_t pid;
  struct rusage usage {};
  int status = -1;
  ProcessRun run;
  auto t0 = std::chrono::steady_clock::now();
  bool started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0;
  bool waited = started && wait4(pid, &status, 0, &usage) == pid;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  posix_spawn_file_actions_destroy(&actions);
  run.ok = waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.peakKiB = usage.ru_maxrss;
  return run;
}

bool ReadAll(int fd, void* to, size_t n) {
  for (char* p = static_cast<char*>(to); n > 0;) {
    ssize_t got = read(fd, p, n);
    if (got <= 0) return false;
    p += got, n -= size_t(got);
  }
  return true;
}

// A request is two NUL-ended strings, the program and the file; the answer a ProcessRun.
void StartLauncher() {
  int toLauncher[2], fromLauncher[2];
  if (pipe(toLauncher) != 0 || pipe(fromLauncher) != 0) return;
  if (fork() == 0) {
    close(toLauncher[1]);
    close(fromLauncher[0]);
    for (;;) {
      std::string fields[2];
      for (std::string& f : fields) {
        char c;
        while (ReadAll(toLauncher[0], &c, 1) && c != 0) f += c;
      }
      if (fields[0].empty()) _exit(0);  // the bench has ended and closed the pipe
      ProcessRun run = Spawn(fields[0], fields[1]);
      if (write(fromLauncher[1], &run, sizeof run) != ssize_t(sizeof run)) _exit(0);
    }
  }
  close(toLauncher[0]);
  close(fromLauncher[1]);
  launcher = {toLauncher[1], fromLauncher[0]};
}

ProcessRun RunProcess(const std::string& program, const std::string& file) {
  std::string request = program + '\0' + file + '\0';
  ProcessRun run;
  if (write(launcher.requests, request.data(), request.size()) != ssize_t(request.size()) ||
      !ReadAll(launcher.answers, &run, sizeof run))
    return {};
  return run;
}

std::string tempDir;

// The stream as the file DIR/NAME.bin, its name made of letters, digits and dashes.
std::string WriteStream(Stream& stream, const std::string& dir) {
  std::string name = stream.name;
  for (char& c : name)
    if (!std::isalnum(uint8_t(c))) c = '-';
  std::string path = dir + "/" + name + ".bin";
  const std::string& s = Bytes(stream);
  std::ofstream(path, std::ios::binary).write(s.data(), std::streamsize(s.size()));
  return path;
}

void BM_WholeProcess(benchmark::State& state, Stream* stream) {
  const std::string& s = Bytes(*stream);
  if (stream->path.empty()) stream->path = WriteStream(*stream, tempDir);
  WholeProcess& f = wholeProcess[stream->name];
  f.ran = true;
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round) {
      ProcessRun ours = RunProcess(kZantoReplay, stream->path);
      f.zanto.mbps.push_back(ours.ok ? double(s.size()) / 1e6 / ours.seconds : 0);
      f.zantoPeakKiB = std::max(f.zantoPeakKiB, ours.peakKiB);
#ifdef HAVE_VTERM
      ProcessRun theirs = RunProcess(kVtermReplay, stream->path);
      f.vterm.mbps.push_back(theirs.ok ? double(s.size()) / 1e6 / theirs.seconds : 0);
      f.vtermPeakKiB = std::max(f.vtermPeakKiB, theirs.peakKiB);
#endif
    }
  }
  state.counters["zanto_MBps"] = f.zanto.Best();
  state.counters["libvterm_MBps"] = f.vterm.Best();
}

// --- the table ---------------------------------------------------------------------------

std::string Ratio(double ours, double theirs) {
  char buf[16];
  if (theirs <= 0) return "-";
  std::snprintf(buf, sizeof buf, "%.1fx", ours / theirs);
  return buf;
}

void PrintTables() {
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("\nload average %.2f %.2f %.2f on %ld cores; %d alternating rounds, best / median\n",
              load[0], load[1], load[2], sysconf(_SC_NPROCESSORS_ONLN), rounds);
  std::printf(
      "\nin process, 16 MiB a stream, 4 KiB a call (FeedChars; libvterm in 4 KiB writes)\n");
  std::printf("%-28s %17s %17s %13s %15s %7s\n", "stream", "zanto MB/s", "libvterm MB/s", "ratio",
              "FeedChar a byte", "allocs");
  for (const Stream& s : Streams()) {
    auto it = inProcess.find(s.name);
    if (it == inProcess.end()) continue;
    const InProcess& f = it->second;
    std::printf("%-28s %8.1f / %6.1f %8.1f / %6.1f %6s / %-5s %15.1f %7zu\n", s.name, f.bulk.Best(),
                f.bulk.Median(), f.vterm.Best(), f.vterm.Median(),
                Ratio(f.bulk.Best(), f.vterm.Best()).c_str(),
                Ratio(f.bulk.Median(), f.vterm.Median()).c_str(), f.byteAtATime.Best(), f.allocs);
  }
  bool any = false;
  for (const Stream& s : Streams()) any |= wholeProcess[s.name].ran;
  if (!any) return;
  std::printf(
      "\nwhole processes: zanto-replay FILE and bench/vterm-replay FILE (4 KiB reads), output to "
      "/dev/null\n");
  std::printf("%-28s %17s %17s %13s %21s\n", "stream", "zanto MB/s", "libvterm MB/s", "ratio",
              "peak MiB zanto/vterm");
  for (const Stream& s : Streams()) {
    const WholeProcess& f = wholeProcess[s.name];
    if (!f.ran) continue;
    std::printf("%-28s %8.1f / %6.1f %8.1f / %6.1f %6s / %-5s %12.1f / %6.1f\n", s.name,
                f.zanto.Best(), f.zanto.Median(), f.vterm.Best(), f.vterm.Median(),
                Ratio(f.zanto.Best(), f.vterm.Best()).c_str(),
                Ratio(f.zanto.Median(), f.vterm.Median()).c_str(), double(f.zantoPeakKiB) / 1024,
                double(f.vtermPeakKiB) / 1024);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // --rounds=N and --streams-to=DIR are ours; the rest goes to Google Benchmark.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
      rounds = std::max(1, std::atoi(argv[i] + 9));
    } else if (std::strncmp(argv[i], "--streams-to=", 13) == 0) {
      for (Stream& s : Streams()) std::printf("%s\n", WriteStream(s, argv[i] + 13).c_str());
      return 0;
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = int(args.size());
  StartLauncher();
  char dir[] = "/tmp/zanto-bench-engine-XXXXXX";
  if (!mkdtemp(dir)) return std::perror("mkdtemp"), 1;
  tempDir = dir;
  for (Stream& s : Streams())
    benchmark::RegisterBenchmark((std::string("in_process/") + s.name).c_str(), BM_InProcess, &s)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  for (Stream& s : Streams())
    benchmark::RegisterBenchmark((std::string("whole_process/") + s.name).c_str(), BM_WholeProcess,
                                 &s)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTables();
  for (const Stream& s : Streams())
    if (!s.path.empty()) std::remove(s.path.c_str());
  rmdir(dir);
  return 0;
}
