// The engine beside libvterm on generated streams of cursor movement, scrolling regions,
// erase, insert and delete. The generator asks the engine's state before it picks each
// operation, so the cases where this terminal is meant to differ from libvterm (IND and RI
// outside the region, IL/DL and ICH/DCH outside it, the column after IL/DL, CUU/CUD across a
// margin, ECH past the end of the line, anything but printing, CR and CUP while a wrap is pending)
// never arise; every mismatch that remains is a fault. Half the streams go through FeedChar a byte
// at a time, half through FeedChars an operation at a time.
#include <functional>
#include <random>

#include "engine_fixture.h"

#if __has_include(<vterm.h>)
#include <vterm.h>
#define HAVE_VTERM 1
#endif

#ifdef HAVE_VTERM
namespace {

struct Rng {
  std::mt19937 gen;
  int Range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }
};

class Vterm {
 public:
  Vterm() : vt_(vterm_new(kTermRows, kScreenCols)) {
    vterm_set_utf8(vt_, 0);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~Vterm() { vterm_free(vt_); }
  void Write(const std::string& s) { vterm_input_write(vt_, s.data(), s.size()); }
  char CharAt(int x, int y) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &cell);
    uint32_t ch = cell.chars[0];
    return ch == 0 ? ' ' : char(ch);
  }
  std::pair<int, int> Cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.col + 1, pos.row + 1};
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

std::string Num(int n) { return std::to_string(n); }

// One operation that both terminals must carry out alike in the engine's present state.
std::string NextOperation(Rng& r) {
  const bool wrapPending = work.wrap_pending == 1;
  const int y = work.kursori_y, x = work.kursori_x;
  const int top = work.rullaus_alku, bottom = work.rullaus_loppu;
  const bool fullRegion = top == 1 && bottom == kTermRows;
  for (;;) {
    // clang-format off
    switch (r.Range(0, 25)) {
      case 0: case 1: case 2: case 3: case 4: {  // text
        std::string s;
        for (int n = r.Range(1, 30); n > 0; --n) s += char(r.Range(0x20, 0x7E));
        return s;
      }
      case 5: return "\r";
      case 6: return "\x1b[" + Num(r.Range(0, 26)) + ";" + Num(r.Range(0, 85)) + "H";
      case 7: if (!wrapPending) return "\n"; break;
      case 8: if (!wrapPending) return "\x08"; break;
      case 9: if (!wrapPending) return "\t"; break;
      case 10:
        if (!wrapPending && fullRegion) return "\x1b[" + Num(r.Range(0, 30)) + (r.Range(0, 1) ? "A" : "B");
        break;
      case 11: if (!wrapPending) return "\x1b[" + Num(r.Range(0, 90)) + (r.Range(0, 1) ? "C" : "D"); break;
      case 12: if (!wrapPending) return "\x1b[" + Num(r.Range(0, 2)) + "J"; break;
      case 13: if (!wrapPending) return "\x1b[" + Num(r.Range(0, 2)) + "K"; break;
      case 14:
        if (!wrapPending && y >= top && y <= bottom)
          // This terminal returns to column 1 after IL and DL; libvterm stays.
          return "\x1b[" + Num(r.Range(0, 8)) + (r.Range(0, 1) ? "L" : "M") + "\r";
        break;
      case 15:
        if (!wrapPending && y >= top && y <= bottom)
          return "\x1b[" + Num(r.Range(0, 12)) + (r.Range(0, 1) ? "@" : "P");
        break;
      case 16: if (!wrapPending) return "\x1b[" + Num(r.Range(1, kScreenCols + 1 - x)) + "X"; break;
      case 17: {
        int t = r.Range(1, 23), b = r.Range(t + 1, 24);
        if (!wrapPending) return "\x1b[" + Num(t) + ";" + Num(b) + "r";
        break;
      }
      case 18: if (!wrapPending && y <= bottom) return "\x1b" "D"; break;
      case 19: if (!wrapPending && y >= top) return "\x1bM"; break;
      case 20: if (!wrapPending && y <= bottom) return "\x1b" "E"; break;
      case 21: if (!wrapPending) return "\x1b" "7"; break;
      case 22: if (!wrapPending) return "\x1b" "8"; break;
      case 23: if (!wrapPending) return "\x1b[" + Num(r.Range(0, 7)) + "m"; break;
      case 24: if (!wrapPending) return r.Range(0, 1) ? "\x1bH" : "\x1b[" + Num(r.Range(0, 1) * 3) + "g"; break;
      case 25: if (!wrapPending) return r.Range(0, 3) ? "\x1b[4l" : "\x1b[4h"; break;
    }
    // clang-format on
  }
}

std::string Screen(const std::function<char(int, int)>& at) {
  std::string s;
  for (int y = 1; y <= kTermRows; ++y) {
    for (int x = 1; x <= kScreenCols; ++x) s += at(x, y);
    s += '\n';
  }
  return s;
}

}  // namespace

class VtermDifferential : public EngineTest {};

TEST_F(VtermDifferential, GeneratedStreamsLeaveTheSameScreenAndCursor) {
  constexpr int kStreams = 400, kOperations = 400;
  for (int stream = 0; stream < kStreams; ++stream) {
    SetUp();
    UseUsAscii();
    Vterm vt;
    Rng r{std::mt19937(uint32_t(stream) * 7919 + 1)};
    // Auto-wrap on, and saved with the cursor once: DECRC here also restores auto-wrap.
    std::string log =
        "\x1b[?7h\x1b"
        "7";
    Feed(log);
    vt.Write(log);
    for (int op = 0; op < kOperations; ++op) {
      std::string bytes = NextOperation(r);
      log += bytes;
      if (stream % 2 == 0)
        Feed(bytes);
      else
        FeedRun(bytes);
      vt.Write(bytes);
      ASSERT_EQ(Cursor(), vt.Cursor())
          << "stream " << stream << " op " << testing::PrintToString(bytes) << " tail "
          << testing::PrintToString(log.substr(log.size() > 300 ? log.size() - 300 : 0));
      if (op % 25 == 24 || op == kOperations - 1) {
        std::string ours = Screen([](int x, int y) {
          uint8_t c = Char(x, y);
          return c == 0 ? ' ' : char(c);
        });
        ASSERT_EQ(ours, Screen([&](int x, int y) { return vt.CharAt(x, y); }))
            << "stream " << stream << " op " << testing::PrintToString(bytes) << " tail "
            << testing::PrintToString(log.substr(log.size() > 300 ? log.size() - 300 : 0));
      }
    }
  }
}

#else
TEST(VtermDifferential, NeedsLibvterm) { GTEST_SKIP() << "libvterm not found at build time"; }
#endif
