// Terminal mode on the headless screen with the host on a kernel pty, a temporary
// directory as drive D: (the current drive) and the printer LPT1 going to a file there.
#pragma once
#include "../support/pty_terminal.h"
#include "../support/temp_drive.h"
#include "core/conversion.h"
#include "localfiles/dosfs/dosfs.h"
#include "platform/keys.h"
#include "platform/printer.h"
#include "terminal/capture.h"
#include "terminal/upload.h"

constexpr uint16_t kAltO = AltLetterKey('O'), kAltC = AltLetterKey('C'), kAltW = AltLetterKey('W'),
                   kAltR = AltLetterKey('R'), kAltM = AltLetterKey('M'), kAltD = AltLetterKey('D'),
                   kAltE = AltLetterKey('E'), kAltP = AltLetterKey('P'), kAltL = AltLetterKey('L');

struct CaptureTest : PtyTerminalTest, TempDrive {
  void SetUp() override {
    PtyTerminalTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenDrive("capture"));
    ResetPrinter();
    platformOptions.lpt1 = root + "/lpt1.prn";
    captureHandle = sendHandle = -1;
    // The identity, as the terminal mode builds it for conversion mode 1.
    BuildTransferTable("", "");
  }
  void TearDown() override {
    CloseTerminalFiles();
    ResetPrinter();
    platformOptions.lpt1.clear();
    CloseDrive();
    PtyTerminalTest::TearDown();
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

  static std::function<bool()> Gone(std::string text) {
    return [text] { return !ScreenHas(text); };
  }
  // Row 25 column x (1-based).
  static char Flag(int x) { return Row(25).size() >= size_t(x) ? Row(25)[x - 1] : ' '; }
  static std::function<bool()> FlagIs(int x, char c) {
    return [x, c] { return Flag(x) == c; };
  }

  // The key presses that open a capture file by ALT-W: name, then the mode.
  static std::vector<Step> CaptureBy(uint16_t command, const std::string& name, char mode,
                                     char existing = 0) {
    std::vector<Step> steps{{Always(), {command}}, {Shows("Tiedosto:  >"), Typed(name + "\r")}};
    if (existing) steps.push_back({Shows(" Tiedosto on jo!"), Typed(std::string(1, existing))});
    steps.push_back({Shows("Valitse: 1 = kaikki"), Typed(std::string(1, mode))});
    return steps;
  }
  static std::vector<Step> Then(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};
