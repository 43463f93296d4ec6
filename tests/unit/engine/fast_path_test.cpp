// FeedChar takes shortcuts for plain text and for the bytes that only carry a sequence
// forward. Each byte of generated host output is fed twice from the same engine state: once
// through FeedChar, once through the whole interpreter with the flush and cursor update
// that end every engine operation. Both must leave the same engine, the same video memory
// and the same result byte, under every mode the shortcuts have to step aside for.
// FeedChars, which takes a run of bytes at once, is held to FeedChar the same way: each run
// fed through it and, from the same state, byte by byte through FeedChar. And what
// ByteStepOf tells of a byte without running it (for traces) is held to what it then does.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>

#include "engine/charsets.h"
#include "engine/interpreter.h"
#include "engine/video.h"
#include "engine_fixture.h"

namespace {

struct Snapshot {
  WorkArea work;
  EngineUnsaved unsaved;
  VideoMemory video;
  static Snapshot Take() { return {::work, ::unsaved, ::videoMemory}; }
  void Put() const {
    ::work = work;
    ::unsaved = unsaved;
    ::videoMemory = video;
  }
};

uint8_t FeedThroughInterpreter(uint8_t c) {
  c = Interpret(c);
  FlushPending();
  RefreshPlainTextTable();
  UpdateHardwareCursor();
  return c;
}

// What the two roads must agree on. The generation counter is left out: it only has to move
// when something changed, and the shortcuts may move it fewer times.
std::string Differences(const Snapshot& a, const Snapshot& b) {
  std::string d;
  auto check = [&](bool same, const char* what) {
    if (!same) d += std::string(what) + " ";
  };
  check(std::memcmp(&a.work, &b.work, sizeof a.work) == 0, "work");
  const EngineUnsaved &u = a.unsaved, &v = b.unsaved;
  check(u.seq_state == v.seq_state, "seq_state");
  check(u.param_index == v.param_index, "param_index");
  check(std::memcmp(u.params, v.params, sizeof u.params) == 0, "params");
  // Row by row as the screen shows them: the two roads may keep them in other places.
  bool cells = true, flags = true, flagged = true;
  for (int y = 0; y < kScreenRows; ++y) {
    const ShadowRow &ru = u.shadow_rows[u.row_of[y]], &rv = v.shadow_rows[v.row_of[y]];
    cells &= std::memcmp(ru.cells, rv.cells, sizeof ru.cells) == 0;
    flags &= std::memcmp(ru.flags, rv.flags, sizeof ru.flags) == 0;
    flagged &= ru.flagged == rv.flagged;
  }
  check(cells, "shadow");
  check(flags, "flags");
  check(flagged, "flagged rows");
  check(u.plain_text_table == v.plain_text_table, "plain_text_table");
  check(u.plain_text_row == v.plain_text_row, "plain_text_row");
  check(u.pending_count == v.pending_count, "pending_count");
  check(u.pending_count == 0 || u.pending_start == v.pending_start, "pending_start");
  check(u.reply_count == v.reply_count && std::memcmp(u.reply_buf, v.reply_buf, u.reply_count) == 0,
        "replies");
  check(std::memcmp(a.video.cells, b.video.cells, sizeof a.video.cells) == 0, "video cells");
  check(a.video.cursorX == b.video.cursorX && a.video.cursorY == b.video.cursorY, "video cursor");
  check(a.video.cursorScanTop == b.video.cursorScanTop &&
            a.video.cursorScanBottom == b.video.cursorScanBottom,
        "cursor shape");
  check(a.video.dirtyStart == b.video.dirtyStart && a.video.dirtyEnd == b.video.dirtyEnd,
        "dirty range");
  return d;
}

// Every cell that carries a flag is in a row marked flagged (the shortcuts rely on it).
bool FlaggedCellsAreInFlaggedRows() {
  for (const ShadowRow& row : unsaved.shadow_rows)
    for (uint8_t f : row.flags)
      if (f != 0 && !row.flagged) return false;
  return true;
}

struct Rng {
  std::mt19937 gen;
  int Range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }
};

std::string Num(Rng& r, int lo, int hi) { return std::to_string(r.Range(lo, hi)); }

// Host output weighted towards text and the sequences full-screen programs send, with the
// modes, sets and line marks that must turn the shortcuts off, and now and then any byte.
std::string Piece(Rng& r) {
  // clang-format off
  switch (r.Range(0, 31)) {
    case 0: case 1: case 2: case 3: case 4: case 5: {
      std::string s;
      for (int n = r.Range(1, 90); n > 0; --n) s += char(r.Range(0x20, 0x7E));
      return s;
    }
    case 6: return "\r\n";
    case 7: return std::string(1, "\b\t\n\r\x0e\x0f\x07\x0b"[r.Range(0, 7)]);
    case 8: return "\x1b[" + Num(r, 0, 26) + ";" + Num(r, 0, 82) + "H";
    case 9: return "\x1b[" + Num(r, 0, 2) + "K";
    case 10: return "\x1b[" + Num(r, 0, 2) + "J";
    case 11: return "\x1b[" + Num(r, 0, 4) + "LMPX@"[r.Range(0, 4)];
    case 12: return "\x1b[" + Num(r, 0, 27) + ";" + Num(r, 0, 7) + "m";
    case 13: return "\x1b[" + Num(r, 0, 12) + ";" + Num(r, 0, 25) + "r";
    case 14: return std::string("\x1b") + "DEM78"[r.Range(0, 4)];
    case 15: return std::string("\x1b") + "()*+"[r.Range(0, 3)] + "0AB<5"[r.Range(0, 4)];
    case 16: return std::string("\x1b[?") + "7164"[r.Range(0, 3)] + "hl"[r.Range(0, 1)];
    case 17: return std::string("\x1b[4") + "hl"[r.Range(0, 1)];
    case 18: return "\x1b[" + Num(r, 0, 2) + "\"q";
    case 19: return std::string("\x1b#") + "3456"[r.Range(0, 3)];
    case 20: return std::string("\x1b") + "NOno~}|"[r.Range(0, 6)];
    case 21: return std::string(1, char(r.Range(0x80, 0xFF)));
    case 22: return std::string(1, char(r.Range(0, 0xFF)));
    case 23: return "\x1b[?" + Num(r, 0, 2) + "K";
    case 24: return "\x1b[6n";
    case 25: return "\x1b[" + Num(r, 0, 99999) + ";;;;;;;;" + Num(r, 0, 9) + "C";
    case 26: return "\x1b[?5" + std::string("hl").substr(size_t(r.Range(0, 1)), 1);
    case 27: return "\x1b\x1b[\x1b[1";
    case 28: return "\x1b[3" + std::string(1, "ABCD"[r.Range(0, 3)]);
    case 29: return "\x1b[" + Num(r, 0, 300) + "@";
    case 30: return std::string(r.Range(0, 1) ? "\x1d" : "") + "\x1b[" + std::string("?").substr(0, size_t(r.Range(0, 1))) + "0145"[r.Range(0, 3)] + "i";
    default: return std::string(size_t(r.Range(1, 30)), char(r.Range(0x21, 0x7E)));
  }
  // clang-format on
}

class FastPath : public EngineTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(FastPath, FeedCharDoesWhatTheInterpreterDoes) {
  Rng r{std::mt19937(GetParam())};
  bool usAscii = GetParam() % 2 == 1;
  if (usAscii) UseUsAscii();
  int bytes = 0;
  while (bytes < 60000) {
    // Stretches under the hold byte, as while the user scrolls back.
    if (r.Range(0, 60) == 0) hold = uint8_t(hold ? 0 : 1);
    for (char ch : Piece(r)) {
      uint8_t b = uint8_t(ch);
      Snapshot before = Snapshot::Take();
      uint8_t fed = b;
      FeedChar(fed);
      Snapshot viaFeedChar = Snapshot::Take();
      before.Put();
      uint8_t interpreted = FeedThroughInterpreter(b);
      Snapshot viaInterpreter = Snapshot::Take();
      std::string diff = Differences(viaFeedChar, viaInterpreter);
      ASSERT_TRUE(diff.empty() && fed == interpreted)
          << "byte " << bytes << " (" << int(b) << "): " << diff << " result " << int(fed) << " vs "
          << int(interpreted);
      viaFeedChar.Put();
      ++bytes;
      if (unsaved.reply_count > kReplyQueueSize / 2) unsaved.reply_count = unsaved.reply_read = 0;
    }
  }
}

TEST_P(FastPath, FeedCharsDoesWhatFeedCharDoesByteByByte) {
  Rng r{std::mt19937(GetParam() + 100)};
  if (GetParam() % 2 == 1) UseUsAscii();
  std::string stream;
  while (stream.size() < 200000) stream += Piece(r);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(stream.data());
  for (size_t at = 0; at < stream.size();) {
    if (r.Range(0, 60) == 0) hold = uint8_t(hold ? 0 : 1);
    // The host program acts on a request now and then, as terminal mode does.
    if (r.Range(0, 3) == 0) printRequest = 0;
    size_t count = std::min<size_t>(size_t(r.Range(0, 600)), stream.size() - at);
    Snapshot before = Snapshot::Take();
    const uint16_t requestBefore = printRequest;
    size_t taken = FeedChars(bytes + at, count);
    Snapshot viaFeedChars = Snapshot::Take();
    const uint16_t requestAfter = printRequest;
    before.Put();
    printRequest = requestBefore;
    // Byte by byte, FeedChars must stop just after the first byte that changed the request.
    size_t stopAt = count;
    for (size_t i = 0; i < count; ++i) {
      uint16_t request = printRequest;
      uint8_t b = bytes[at + i];
      FeedChar(b);
      if (printRequest != request) {
        stopAt = i + 1;
        break;
      }
    }
    std::string diff = Differences(viaFeedChars, Snapshot::Take());
    ASSERT_TRUE(diff.empty() && taken == stopAt && requestAfter == printRequest)
        << "run at " << at << " of " << count << " bytes: " << diff << " taken " << taken
        << ", one by one " << stopAt;
    ASSERT_TRUE(FlaggedCellsAreInFlaggedRows()) << "run at " << at;
    at += taken;
    if (unsaved.reply_count > kReplyQueueSize / 2) unsaved.reply_count = unsaved.reply_read = 0;
  }
}

// Nothing a user could see or the host could get: the work area, the screen and the replies.
bool NothingShownChanged(const Snapshot& a, const Snapshot& b) {
  std::string d = Differences(a, b);
  for (const char* allowed : {"seq_state ", "param_index ", "params ", "plain_text_table ",
                              "plain_text_row ", "dirty range "}) {
    size_t at = d.find(allowed);
    if (at != std::string::npos) d.erase(at, std::strlen(allowed));
  }
  return d.empty();
}

// The rows whose byte carries a sequence on rather than ending it.
bool StepGoesOn(const char* name) {
  return std::strcmp(name, "CSI") == 0 || std::strcmp(name, "ESC") == 0 ||
         std::islower(uint8_t(name[0]));
}

// A sequence opened in any of the interpreter's states, a few parameter bytes, then any byte.
std::string AnyByteInASequence(Rng& r) {
  static const char* const kOpenings[] = {"\x1b",   "\x1b[",    "\x1b[?", "\x1b[>",
                                          "\x1b[!", "\x1b[1\"", "\x1b#",  "\x1b(",
                                          "\x1b)",  "\x1b*",    "\x1b+",  "\x9b"};
  std::string s = kOpenings[r.Range(0, 11)];
  for (int n = r.Range(0, 3); n > 0; --n) s += "0123456789;?>!"[r.Range(0, 13)];
  return s + char(r.Range(0, 0xFF));
}

TEST_P(FastPath, ByteStepOfTellsWhatTheByteThenDoes) {
  Rng r{std::mt19937(GetParam() + 200)};
  for (int bytes = 0; bytes < 60000;) {
    for (char ch : r.Range(0, 1) ? Piece(r) : AnyByteInASequence(r)) {
      const uint8_t b = uint8_t(ch);
      const uint8_t state = unsaved.seq_state;
      const ByteStep step = ByteStepOf(state, b);
      const Snapshot before = Snapshot::Take();
      uint8_t fed = b;
      FeedChar(fed);
      const uint8_t after = unsaved.seq_state;
      const std::string at = "byte " + std::to_string(bytes) + " (" + std::to_string(b) +
                             ") in state " + std::to_string(state) + ", now " +
                             std::to_string(after);
      switch (step.kind) {
        case ByteStep::kText: ASSERT_TRUE(state == 0 && after == 0 && !step.cuts) << at; break;
        case ByteStep::kIgnored:
          ASSERT_TRUE(after == state && NothingShownChanged(before, Snapshot::Take())) << at;
          break;
        case ByteStep::kControl:
          ASSERT_TRUE(b < 0x20 && b != 0x1B && after == (step.cuts ? 0 : state)) << at;
          break;
        case ByteStep::kSequence:
          if (step.name) {
            ASSERT_EQ(after != 0, StepGoesOn(step.name)) << at << " " << step.name;
          } else if (after == 0) {  // a final no row lists
            ASSERT_TRUE(NothingShownChanged(before, Snapshot::Take())) << at;
          } else {  // a parameter, or a marker among them
            ASSERT_TRUE(CollectingParameters(state) && CollectingParameters(after) && !step.cuts)
                << at;
          }
          break;
      }
      ++bytes;
      if (unsaved.reply_count > kReplyQueueSize / 2) unsaved.reply_count = unsaved.reply_read = 0;
    }
  }
}

class TextRuns : public EngineTest {};

// A run of text over a row with protected cells and past its end: the cells before each
// flagged one go as a run, the flagged one as PutChar prints it (its protection gone), and
// the run goes on after it, as byte by byte.
TEST_F(TextRuns, StopAtEachFlaggedCellAndGoOnAfterIt) {
  Feed("\x1b[?7h\x1b[5;10H\x1b[1\"qP\x1b[5;40HQ\x1b[0\"q");
  const Snapshot start = Snapshot::Take();
  const std::string text = "\x1b[5;1H" + std::string(100, 'x');
  FeedRun(text);
  const Snapshot run = Snapshot::Take();
  start.Put();
  for (char ch : text) {
    uint8_t b = uint8_t(ch);
    FeedChar(b);
  }
  EXPECT_EQ(Differences(run, Snapshot::Take()), "");
  EXPECT_EQ(Row(5), std::string(80, 'x'));
  EXPECT_EQ(Row(6), std::string(20, 'x'));
  EXPECT_EQ(Flags(10, 5) | Flags(40, 5), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, FastPath, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

}  // namespace
