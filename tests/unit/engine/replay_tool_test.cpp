// build/zanto-replay against recorded screens: the output format is how screens are
// checked from outside, so it is compared byte for byte.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The output holds stdout and stderr together, and status is -1 when the tool did not exit
// normally, for example when a signal ended it.
struct ToolRun {
  int status;
  std::string out;
};

// The shell splits args into words, so one string can carry an option and a path.
ToolRun Replay(const std::string& args) {
  std::string cmd = std::string(ZANTO_BUILD_DIR) + "/zanto-replay " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf;
  for (size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
  // The pipe is read to its end before this call, so the tool can finish writing; pclose then
  // waits for it and returns its wait status.
  int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string Fixture(const std::string& name) { return std::string(ZANTO_SOURCE_DIR) + "/tests/fixtures/engine/" + name; }

// A file that cannot be opened reads as an empty string.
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
  // Each of the 25 blank rows prints as a bare newline, with the state lines after them.
  EXPECT_EQ(run.out, std::string(25, '\n') + "cursor 1 1\nreplies\nhost 0 0 0 0\n");
}

TEST(ReplayTool, MissingFileIsOneLineOnStderrAndExit2) {
  ToolRun run = Replay(Fixture("no-such-file.bin"));
  EXPECT_EQ(run.status, 2);
  // Both streams are merged, so one newline in total also means that no screen was printed.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
  EXPECT_NE(run.out.find("no-such-file.bin"), std::string::npos);
  EXPECT_EQ(Replay("--bogus x").status, 2);
}
