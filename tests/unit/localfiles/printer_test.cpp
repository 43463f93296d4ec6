/*
 * Runs the printer output against real files and shell commands in a temporary directory and reads
 * back what arrived. Use() picks the target, PrinterWrite() hands over bytes, and PrinterFlush()
 * comes before the result is read, except where the pause itself is tested. A failure of the
 * target is expected from a later write, not from the one that caused it.
 */
#include "platform/printer.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/platform_options.h"

namespace {

class PrinterTest : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/zanto-printer-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    ResetPrinter();
    platformOptions.lpt1.clear();
    (void)system(("rm -rf '" + dir + "'").c_str());
  }
  // The reset comes first so that an earlier target, or its failure, does not carry over; it also
  // lets the default be worked out again after the environment changes.
  void Use(const std::string& spec) {
    ResetPrinter();
    platformOptions.lpt1 = spec;
  }
  static std::string Content(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // The contents of the job files the command wrote, in any order.
  std::multiset<std::string> Jobs() const {
    // A multiset, because directory order is arbitrary and two jobs with equal contents must both
    // count.
    std::multiset<std::string> jobs;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name).rfind("job-", 0) == 0)
          jobs.insert(Content(dir + "/" + e->d_name));
      closedir(d);
    }
    return jobs;
  }
  // Each job becomes a file job-PID, which appears only when the job has ended.
  std::string JobCommand() const {
    // The shell puts its own process number for $$, which stands outside the quotes. The rename
    // within one directory keeps Jobs() from seeing a half-written file.
    return "|cat > '" + dir + "/part-'$$ && mv '" + dir + "/part-'$$ '" + dir + "/job-'$$";
  }
};

TEST_F(PrinterTest, FileIsAppendedTo) {
  std::string path = dir + "/lpt1.txt";
  std::ofstream(path) << "old\r\n";
  Use(path);
  EXPECT_EQ(PrinterTarget(), path);
  EXPECT_EQ(PrinterWrite("line 1\r\n"), 0);
  EXPECT_EQ(PrinterWrite("\f"), 0);
  for (char c : std::string("abc")) EXPECT_EQ(PrinterWrite(std::string_view(&c, 1)), 0);
  PrinterFlush(5000);
  EXPECT_EQ(Content(path), "old\r\nline 1\r\n\fabc");
}

TEST_F(PrinterTest, FormFeedEndsAPipeJob) {
  Use(JobCommand());
  // The form feed still belongs to the job it ends; "page" after it opens the next job, which the
  // following write continues.
  EXPECT_EQ(PrinterWrite("page 1\r\n\fpage"), 0);
  EXPECT_EQ(PrinterWrite(" 2\r\n"), 0);
  PrinterFlush(5000);
  EXPECT_EQ(Jobs(), (std::multiset<std::string>{"page 1\r\n\f", "page 2\r\n"}));
}

TEST_F(PrinterTest, APauseHandsTheJobOver) {
  Use(JobCommand());
  EXPECT_EQ(PrinterWrite("short print\r\n"), 0);
  EXPECT_TRUE(Jobs().empty()) << "the job goes on while printing goes on";
  // No flush here: the idle time alone must end the job. The deadline only keeps a failing test
  // from hanging.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Jobs().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Jobs(), (std::multiset<std::string>{"short print\r\n"}));
}

TEST_F(PrinterTest, AFailingPrinterIsReportedAndTheProgramGoesOn) {
  Use("|exit 0");
  // More than a Linux pipe normally buffers, so the data cannot just disappear into the pipe of a
  // command that reads nothing.
  std::string big(256 * 1024, 'x');
  EXPECT_EQ(PrinterWrite(big), 0);
  PrinterFlush(5000);
  EXPECT_EQ(PrinterWrite("more"), kPrinterWriteFault);
  // A command that takes the job but fails (lpr without a printer).
  Use("|cat >/dev/null; exit 1");
  EXPECT_EQ(PrinterWrite("job\f"), 0);
  PrinterFlush(5000);
  EXPECT_EQ(PrinterWrite("next"), kPrinterWriteFault);
  PrinterFlush(5000);
  Use(dir + "/no-such-dir/lpt1.txt");
  PrinterWrite("x");
  PrinterFlush(5000);
  EXPECT_EQ(PrinterWrite("y"), kPrinterWriteFault);
}

TEST_F(PrinterTest, DefaultIsLprOrAFileInTheHome) {
  // Copies, since the pointers from getenv may not survive the setenv calls.
  std::string oldPath = getenv("PATH"), oldHome = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", dir.c_str(), 1);
  unsetenv("ZANTO_LPT1");
  setenv("PATH", (dir + "/nobin").c_str(), 1);
  Use("");
  EXPECT_EQ(PrinterTarget(), dir + "/LPT1.PRN");
  mkdir((dir + "/bin").c_str(), 0755);
  std::ofstream(dir + "/bin/lpr") << "#!/bin/sh\n";
  chmod((dir + "/bin/lpr").c_str(), 0755);
  setenv("PATH", (dir + "/bin").c_str(), 1);
  Use("");
  EXPECT_EQ(PrinterTarget(), "|lpr");
  setenv("ZANTO_LPT1", "/tmp/x.prn", 1);
  Use("");
  EXPECT_EQ(PrinterTarget(), "/tmp/x.prn");
  char here[4096];
  std::string start = getcwd(here, sizeof here);
  // ZANTO_LPT1 is still set, so this also shows that the option goes before it.
  Use("out.prn");
  EXPECT_EQ(PrinterTarget(), start + "/out.prn") << "relative to the start, whatever the cwd";
  unsetenv("ZANTO_LPT1");
  setenv("PATH", oldPath.c_str(), 1);
  setenv("HOME", oldHome.c_str(), 1);
}

}  // namespace
