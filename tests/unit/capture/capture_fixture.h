// Terminal mode on the headless screen with the host on a kernel pty, a temporary
// directory as drive D: (the current drive) and the printer LPT1 going to a file there.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../serial/pty_host.h"
#include "../terminal/terminal_fixture.h"
#include "localfiles/dosfs/dosfs.h"
#include "platform/keys.h"
#include "platform/printer.h"
#include "shell/conversion.h"
#include "terminal/capture.h"
#include "terminal/upload.h"

constexpr uint16_t kAltO = 0x1800, kAltC = 0x2E00, kAltW = 0x1100, kAltR = 0x1300,
                   kAltM = 0x3200, kAltD = 0x2000, kAltE = 0x1200, kAltP = 0x1900,
                   kAltL = 0x2600;

struct CaptureTest : TerminalTest {
  PtyHost host;
  std::string root;

  void SetUp() override {
    TerminalTest::SetUp();
    char tmpl[] = "/tmp/zanto-capture-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    platformOptions.drives = {{'D', root}};
    InitDosfs();
    ASSERT_EQ(DosSetDrive(4), 0);
    TakeDosError();
    ResetPrinter();
    platformOptions.lpt1 = root + "/lpt1.prn";
    captureHandle = sendHandle = -1;
    // The identity, as the terminal mode builds it for conversion mode 1.
    BuildTransferTable("", "");
    ASSERT_FALSE(host.slavePath.empty());
    InstallOn(host.slavePath);
    ASSERT_TRUE(WaitUntil(SerialLineUp));
    noLocalEcho = 1;
  }
  void TearDown() override {
    CloseTerminalFiles();
    SerialUninstall();
    ResetPrinter();
    platformOptions.lpt1.clear();
    platformOptions.drives.clear();
    InitDosfs();
    (void)std::system(("chmod -R u+rwx '" + root + "'; rm -rf '" + root + "'").c_str());
    TerminalTest::TearDown();
  }

  std::string Host(const std::string& name) const { return root + "/" + name; }
  void MakeFile(const std::string& name, const std::string& content) const {
    std::ofstream(Host(name), std::ios::binary) << content;
  }
  std::string Content(const std::string& name) const {
    std::ifstream f(Host(name), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  bool Exists(const std::string& name) const {
    struct stat st;
    return stat(Host(name).c_str(), &st) == 0;
  }
  // What went to the printer, once it has all been handed on.
  std::string Printed() {
    PrinterFlush(3000);
    return Content("lpt1.prn");
  }
  // What the program sent to the host: count bytes, or what came within ms.
  std::string Sent(size_t count, int ms = 3000) { return host.ReadBytes(count, ms); }
  // Bytes that arrive within a short while (for "nothing more is sent").
  std::string SentSoon() { return host.Read(200); }

  static std::function<bool()> Shows(std::string text) {
    return [text] { return ScreenHas(text); };
  }
  static std::function<bool()> Gone(std::string text) {
    return [text] { return !ScreenHas(text); };
  }
  static std::function<bool()> Always() {
    return [] { return true; };
  }
  std::function<bool()> HostSays(std::string bytes) {
    return [this, bytes] {
      host.Write(bytes);
      return true;
    };
  }
  // Row 25 column x (1-based).
  static char Flag(int x) { return Row(25).size() >= size_t(x) ? Row(25)[x - 1] : ' '; }
  static std::function<bool()> FlagIs(int x, char c) {
    return [x, c] { return Flag(x) == c; };
  }

  // The key presses that open a capture file by ALT-W: name, then the mode.
  static std::vector<Step> CaptureBy(uint16_t command, const std::string& name, char mode,
                                     char existing = 0) {
    std::vector<Step> steps{{Always(), {command}},
                            {Shows("Tiedosto:  >"), Typed(name + "\r")}};
    if (existing) steps.push_back({Shows(" Tiedosto on jo!"), Typed(std::string(1, existing))});
    steps.push_back({Shows("Valitse: 1 = kaikki"), Typed(std::string(1, mode))});
    return steps;
  }
  static std::vector<Step> Then(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};
