// The trace of host bytes: each control function by its table row's name and parameters,
// text in runs, and the sequences the interpreter drops, with what they leave on the screen
// the same as without the trace.
#include "engine/sequence_trace.h"

#include <cstring>
#include <string>

#include "engine/interpreter.h"
#include "engine_fixture.h"

namespace {

// One table row: what names the case in messages, bytes go in one at a time, and trace is the
// whole text expected.
struct TraceCase {
  const char* what;
  std::string bytes;
  std::string trace;
};

// An empty parameter between others shows as 0, but a lone 0 is left out, so ESC [0K reads EL. The
// CR inside "1\r2" does not split the number, which stays 12. Parameters are 16 bits wide: 65537 -
// 65536 = 1, hence CUB(1).
const TraceCase kTraceCases[] = {
    {"parameters as the engine took them", "\x1b[5;20r\x1b[H\x1b[1;;7m\x1b[0K",
     "DECSTBM(5;20)\nCUP\nSGR(1;0;7)\nEL\n"},
    {"text in runs, controls between", "Hello\r\nw\"o\\rld\x7f",
     "\"Hello\"\nCR\nLF\n\"w\\\"o\\\\rld\"\nDEL (ignored)\n"},
    {"private, secondary, soft reset and the quotation mark's finals",
     "\x1b[?25l\x1b[?1;7h\x1b[>c\x1b[!p\x1b[61\"p\x1b[1\"q",
     "DECRST(25)\nDECSET(1;7)\nDA2\nDECSTR\nDECSCL(61)\nDECSCA(1)\n"},
    {"ESC finals, sets and line sizes",
     "\x1b"
     "7\x1b(0\x1b)B\x1b#3\x1b#x\x1bN\x1b"
     "c",
     "DECSC\nSCS G0 0\nSCS G1 B\nDECDHL 3\nMARKLINE x\nSS2\nRIS\n"},
    {"8-bit controls, alone and as CSI",
     "\x84\x9b"
     "2J\x8e\x90",
     "IND\nED(2)\nSS2\n\\x90 (ignored)\n"},
    {"a C0 control inside a sequence acts and the sequence goes on", "\x1b[1\r2H", "CR\nCUP(12)\n"},
    {"finals no row lists", "\x1b[5z\x1b=\x05",
     "ESC [5z (ignored)\nESC = (ignored)\n\\x05 (ignored)\n"},
    {"cut by CAN, by ESC and by an 8-bit control", "\x1b[3\x18x\x1b[2\x1b[4\x84",
     "ESC [3 (cut)\nCAN\n\"x\"\nESC [2 (cut)\nESC [4 (cut)\nIND\n"},
    {"a sequence the bytes leave open", "ab\x1b[12;", "\"ab\"\nESC [12; (unfinished)\n"},
    {"parameters beyond seven and above 65535", "\x1b[1;2;3;4;5;6;7;8;9C\x1b[65537D",
     "CUF(1;2;3;4;5;6;7)\nCUB(1)\n"},
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of TraceCase.
void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.what; }

class SequenceTraceTest : public EngineTest, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(SequenceTraceTest, NamesEachStep) {
  const TraceCase& c = GetParam();
  SequenceTrace trace;
  std::string told;
  for (char b : c.bytes) TraceByte(trace, uint8_t(b), told);
  // Only the end of the input can close an open text run or report an unfinished sequence, so this
  // must follow the last byte.
  EndTrace(trace, told);
  EXPECT_EQ(told, c.trace) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, SequenceTraceTest, ::testing::ValuesIn(kTraceCases));

// A plain TEST_F on the parameterised fixture has no parameter, so GetParam must not be called
// here.
TEST_F(SequenceTraceTest, LeavesWhatFeedingLeaves) {
  const std::string bytes = "\x1b[2J\x1b[3;5HAB\x1b[1mC\x1b(0q\x1b[?6h\x1b[6n\x1b[4";
  Feed(bytes);
  // Copies, because SetUp below starts the global engine state afresh before the traced run.
  const VideoMemory fed = videoMemory;
  const WorkArea fedWork = work;
  const std::string fedReplies = Replies();
  SetUp();
  SequenceTrace trace;
  std::string told;
  for (char b : bytes) TraceByte(trace, uint8_t(b), told);
  EXPECT_EQ(std::memcmp(videoMemory.cells, fed.cells, sizeof fed.cells), 0);
  EXPECT_EQ(std::memcmp(&work, &fedWork, sizeof work), 0);
  EXPECT_EQ(Replies(), fedReplies);
  // The input ends in an open "ESC [4", and EndTrace is not called, so the state seen here is what
  // TraceByte left.
  EXPECT_EQ(unsaved.seq_state, '[' | kCollecting) << "the open sequence stays open in the engine";
}

}  // namespace
