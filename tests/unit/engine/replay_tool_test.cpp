// build/zanto-replay against recorded screens: the output format is how screens are
// checked from outside, so it is compared byte for byte.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// POSIX leaves it to the program to declare environ. posix_spawn below takes it, so the spawned
// tool runs with this process's environment.
extern char** environ;

namespace {

// What one run left behind: status is the exit code, or -1 if the shell that popen started did not
// exit normally.
struct ToolRun {
  int status;
  std::string out;
};

// The tool's stdout, and its stderr too unless it is sent elsewhere in args.
ToolRun Replay(const std::string& args, const std::string& stderrTo = "&1") {
  // args is pasted in as shell text, so a test can pass a redirection such as "- < file" as well
  // as options. With "&1", stderr shares the pipe with stdout, and a stray diagnostic then breaks
  // a byte-for-byte comparison.
  std::string cmd = std::string(ZANTO_BUILD_DIR) + "/zanto-replay " + args + " 2>" + stderrTo;
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf;
  // Appending by count keeps zero bytes, which a C string append would stop at.
  for (size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
  int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string Fixture(const std::string& name) {
  return std::string(ZANTO_SOURCE_DIR) + "/tests/fixtures/engine/" + name;
}

// A file that cannot be opened gives an empty string and no error, so a missing .out fixture shows
// up as a mismatch with the tool's output.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(ReplayTool, PrintsTheRecordedScreens) {
  struct {
    const char* name;
    const char* options;
  } cases[] = {{"device-attributes", ""},
               {"finnish-base-set", ""},
               {"us-ascii", "--us"},
               {"attributes", "--cells"}};
  for (const auto& c : cases) {
    ToolRun run = Replay(std::string(c.options) + " " + Fixture(std::string(c.name) + ".bin"));
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.out, ReadFile(Fixture(std::string(c.name) + ".out"))) << c.name;
  }
}

TEST(ReplayTool, EmptyInputIsABlankScreen) {
  ToolRun run = Replay("/dev/null");
  EXPECT_EQ(run.status, 0);
  // One newline for each of the 25 rows, with no trailing blanks, then the cursor at column 1, row
  // 1, no replies and four zero host values.
  EXPECT_EQ(run.out, std::string(25, '\n') + "cursor 1 1\nreplies\nhost 0 0 0 0\n");
}

TEST(ReplayTool, MissingFileIsOneLineOnStderrAndExit2) {
  ToolRun run = Replay(Fixture("no-such-file.bin"));
  EXPECT_EQ(run.status, 2);
  // stderr is merged into out, so this count also proves that nothing was printed on stdout
  // besides the one line.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
  EXPECT_NE(run.out.find("no-such-file.bin"), std::string::npos);
  EXPECT_EQ(Replay("--bogus x").status, 2);
}

TEST(ReplayTool, StandardInputAndUnreadableFiles) {
  ToolRun run = Replay("- < " + Fixture("device-attributes.bin"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, ReadFile(Fixture("device-attributes.out")));
  run = Replay("/tmp");  // a directory: one line, no crash
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
  EXPECT_NE(run.out.find("/tmp"), std::string::npos);
}

TEST(ReplayTool, HelpOnStdoutVersionAndUsageErrors) {
  // With stderr thrown away, whatever is found in out must have come on stdout.
  ToolRun help = Replay("--help", "/dev/null");
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match only at the start, so it tests for a prefix.
  EXPECT_EQ(help.out.rfind("usage: zanto-replay ", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("--png OUT"), std::string::npos);
  EXPECT_NE(help.out.find("--trace"), std::string::npos);
  ToolRun version = Replay("--version", "/dev/null");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "zanto-replay (ZANTO) 0.1.0\n");
  // In turn: no file, --screen with neither --png nor --trace, two files, --png without its
  // argument, and --png together with --trace.
  for (const char* args :
       {"", "--screen x.bin", "a.bin b.bin", "--png", "--trace --png x.png a.bin"}) {
    ToolRun run = Replay(args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_EQ(run.out.rfind("usage: zanto-replay ", 0), 0u) << args << ": " << run.out;
  }
}

// A picture asked for is the whole output: the screen goes to stdout only with --screen.
TEST(ReplayTool, PngPrintsNothingUnlessTheScreenIsAskedFor) {
  // mkdtemp writes the real name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char dir[] = "/tmp/zanto-replay-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string stream = std::string(dir) + "/plot.tek", png = std::string(dir) + "/plot.png";
  // Text, then GS and a vector from (100, 100) to (900, 700) in Tektronix coordinates.
  std::ofstream(stream, std::ios::binary) << "before\r\n\x1d\x23\x64\x60\x24\x39\x75\x6c\x3c\x1f";
  // The ofstream above was a temporary, closed at the end of its statement, so the stream is on
  // disk before the tool starts.
  ToolRun quiet = Replay("--png " + png + " " + stream, "/dev/null");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_TRUE(std::ifstream(png).good());
  ToolRun shown = Replay("--png " + png + " --screen " + stream, "/dev/null");
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out.rfind("before\n", 0), 0u) << shown.out;
  EXPECT_NE(shown.out.find("\ncursor "), std::string::npos);
  // rmdir removes only an empty directory, so both files have to go first.
  std::remove(png.c_str());
  std::remove(stream.c_str());
  rmdir(dir);
}

// The trace is the whole output, the screen after it only with --screen.
TEST(ReplayTool, TraceNamesWhatTheBytesDo) {
  ToolRun run = Replay("--trace - < " + Fixture("device-attributes.bin"), "/dev/null");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "\"AB\"\nDA\n");
  ToolRun both = Replay("--trace --screen - < " + Fixture("device-attributes.bin"), "/dev/null");
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.out.rfind(run.out, 0), 0u) << both.out;
  // What follows the trace must equal the recorded screen of the same input, so tracing changes
  // nothing that is shown.
  EXPECT_EQ(both.out.substr(run.out.size()), ReadFile(Fixture("device-attributes.out")));
}

// The file is mapped, not copied: the peak memory of a replay stays within the file's size
// and 16 MiB. (The child's peak also counts this test program, which is far smaller.)
TEST(ReplayTool, PeakMemoryIsTheFileAndLittleMore) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's shadow memory is no measure of the tool's";
#endif
  char dir[] = "/tmp/zanto-replay-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string stream = std::string(dir) + "/big.txt";
  constexpr size_t kSize = 48u << 20;
  {
    std::string line =
        "0123456789 the quick brown fox jumps over the lazy dog \x1b[7mVMS\x1b[m $ DIR\r\n";
    // The block grows by whole lines until it reaches 1 MiB, so no escape sequence is cut where
    // two blocks meet. The file ends up larger than kSize by less than one line a block, which is
    // little against the 16 MiB allowance.
    std::string block;
    while (block.size() < (1u << 20)) block += line;
    // The inner scope closes the file before the tool reads it, and frees the block before the
    // child is started.
    std::ofstream out(stream, std::ios::binary);
    for (size_t written = 0; written < kSize; written += block.size())
      out.write(block.data(), std::streamsize(block.size()));
  }
  const std::string tool = std::string(ZANTO_BUILD_DIR) + "/zanto-replay";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 of the child goes to /dev/null, so the replayed screen does not mix with the
  // test's own output.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(stream.c_str()), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  struct rusage usage {};
  // No shell stands between, so pid is the tool itself and the usage wait4 fills in is the tool's.
  ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
  std::remove(stream.c_str());
  rmdir(dir);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // ru_maxrss is in KiB on Linux. The file is 49152 KiB, so the limit is 49152 + 16384 = 65536
  // KiB; a second copy of the file in memory would add another 49152 and exceed it.
  const long fileKiB = long(kSize >> 10);
  EXPECT_LE(usage.ru_maxrss, fileKiB + (16 << 10))
      << "peak " << usage.ru_maxrss << " KiB for a file of " << fileKiB << " KiB";
}
