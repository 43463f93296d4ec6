// Terminal mode in process with the host on a kernel pty: the line installed on the pty's
// slave side and up before a test starts, the test playing the host on the master.
#pragma once
#include <functional>
#include <string>

#include "../serial/pty_host.h"
#include "../terminal/terminal_fixture.h"

struct PtyTerminalTest : TerminalTest {
  PtyHost host;

  void SetUp() override {
    TerminalTest::SetUp();
    ASSERT_FALSE(host.slavePath.empty());
    InstallOn(host.slavePath);
    ASSERT_TRUE(WaitUntil(SerialLineUp));
    noLocalEcho = 1;
  }
  void TearDown() override {
    SerialUninstall();
    TerminalTest::TearDown();
  }

  // Conditions for script steps.
  static std::function<bool()> Shows(std::string text) {
    return [text] { return ScreenHas(text); };
  }
  static std::function<bool()> Always() {
    return [] { return true; };
  }
  // Always ready: the host sends bytes as the step comes.
  std::function<bool()> HostSays(std::string bytes) {
    return [this, bytes] {
      host.Write(bytes);
      return true;
    };
  }
};
