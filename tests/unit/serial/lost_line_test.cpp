// Every wait for the host ends when the line is lost under it (here a command on an exec:
// line that ends), with the line's notice on row 25 until ESC, and then as on ALT-X.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "core/host_text.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "hostfiles/host_dialogue.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "pty_host.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Wait {
  const char* name;
  const char* command;  // what runs on the line: it ends a moment into the wait
  std::function<void()> run;
};

void Awaiting(uint8_t mode) {
  bool seen = false;
  SendAndWait(ShortStr("SHOW\r"), ShortStr("$ "), lastKey, 0xFF, seen, mode);
}

TEST(LostLine, EveryWaitForTheHostEndsWithTheLinesNotice) {
  // Each command says "R" once its terminal is raw, before the wait begins.
  const Wait waits[] = {
      {"SendAndWait for the answer", "printf 'no prompt'; sleep 0.3", [] { Awaiting(0); }},
      {"SendAndWait for the echo", "sleep 0.3", [] { Awaiting(kWaitForEcho); }},
      {"SendAndWait held by XOFF", "printf '\\023'; sleep 0.3", [] { Awaiting(0); }},
      {"WaitHostByte", "sleep 0.3",
       [] {
         uint8_t b;
         WaitHostByte(b);
       }},
      {"RunHostCommand", "head -c 4 >/dev/null; printf 'DIR\\r\\n'; sleep 0.3",
       [] { RunHostCommand(ShortStr("DIR\r")); }},
      {"SendHostCommand's echo", "sleep 0.3", [] { SendHostCommand(ShortStr("DIR\r")); }},
      {"InterruptHost", "sleep 0.3", [] { InterruptHost(); }},
  };
  for (const Wait& w : waits) {
    SCOPED_TRACE(w.name);
    HeadlessFrontend fe;
    uint8_t leftSet[4] = {}, hold = 0;
    frontend = &fe;
    InitEngine();
    SetHoldFlag(leftSet, hold);
    DeriveUiAttributes();
    BlankVideoMemory();
    const auto start = Clock::now();
    int notices = 0;
    // The notice gets its ESC; a wait that never ends gets ALT-X after 5 seconds.
    fe.onScriptDry = [&] {
      if (fe.bells > notices && ScreenRow(25).rfind(" Linja COM1 poikki: exec:", 0) == 0) {
        notices = fe.bells;
        fe.Press(kKeyEsc);
      } else if (Clock::now() - start > std::chrono::seconds(5)) {
        fe.Press(kKeyAltX);
      }
    };
    SerialSetLine(9600, 8, 1, 'N');
    InstallOn(std::string("exec:stty raw -echo; printf R; ") + w.command);
    uint8_t first = 0;
    ASSERT_TRUE(WaitUntil([&] { return SerialTakeByte(first); }));
    ASSERT_EQ(first, 'R');
    lastKey = 0;
    w.run();
    const auto took = Clock::now() - start;
    EXPECT_EQ(lastKey, kKeyAltX);
    EXPECT_EQ(notices, 1);
    EXPECT_NE(ScreenRow(25).find("komento p\x84\x84ttyi"), std::string::npos) << ScreenRow(25);
    EXPECT_LT(took, std::chrono::seconds(3));
    SerialUninstall();
    frontend = nullptr;
  }
}

}  // namespace
