// ATRIB.ZNT from disk, as the start-up loads it: a file of any length and bytes changes
// the attribute table and the reverse byte and nothing else of the engine's state, the
// menus' attributes come from that table, and text drawn afterwards gets them.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "engine/work_area.h"
#include "harness.h"
#include "localfiles/dosfs/dosfs.h"
#include "platform/headless.h"
#include "platform/platform_options.h"
#include "platform/video_memory.h"
#include "shell/config_files.h"
#include "shell/startup.h"

namespace {

// Each load keeps its block for the rest of the run, as the start-up's single load does;
// a short file keeps that growth small over millions of runs. 24 bytes cover a file
// shorter than the 17 that count, exactly 17 and a longer one.
constexpr size_t kLongestFile = 24;

std::string sandbox;
HeadlessFrontend display;
uint16_t hostWords[4];
uint8_t hold, leftSet[4];

constexpr Invariants Check{"attribute file"};

bool InTable(uint8_t attr) {
  for (uint8_t a : work.atrib_malli)
    if (a == attr) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sandbox = OpenSandboxDrive("atrib");
  display.idleWaits = false;
  frontend = &display;
  InitShellUnit();
  homeDirectory = "D:\\";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLongestFile) size = kLongestFile;
  const std::string path = sandbox + "/ATRIB.ZNT";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Check(fd >= 0 && write(fd, data, size) == ssize_t(size), "fixture written");
  close(fd);

  ResetEngine();
  InitEngine();
  SetHostVariables(hostWords[0], hostWords[1], hostWords[2], hostWords[3]);
  SetHoldFlag(leftSet, hold);
  SaveState(savedState.engineState);
  const EngineStateBlock before = savedState.engineState;
  LoadAttributeFile();
  TakeDosError();

  const uint8_t* block = savedState.engineState.bytes;
  const uint8_t* expected = size >= 17 ? data : before.bytes + 1;
  Check(std::memcmp(block + 1, expected, 17) == 0, "bytes 1..17 are the file's, or the built-in");
  Check(block[0] == before.bytes[0] &&
            std::memcmp(block + 18, before.bytes + 18, sizeof before.bytes - 18) == 0,
        "nothing else of the state changes");
  Check(std::memcmp(work.atrib_malli, block + 1, 16) == 0 &&
            (work.normal_reverse & 0xFF) == block[17],
        "the engine runs with the table");
  Check(work.kursori_x >= 1 && work.kursori_x <= 80 && work.kursori_y >= 1 && work.kursori_y <= 25,
        "cursor on the screen");
  const UiAttributes& ui = uiAttributes;
  for (uint8_t a :
       {ui.attrNormal, ui.attrBright, ui.attrBrightUnderline, ui.attrReverse, ui.attrReverseBlink})
    Check(InTable(a), "menu attributes from the table");

  // Host text in reverse video and a menu's notice both land with their table entries.
  FeedString(ShortStr("\x1b[H\x1b[7mR\x1b[m"));
  WriteTextAt(1, 25, ui.attrReverse, ShortStr("N"), 0);
  Check(ScreenAttr(1, 1) == work.atrib_malli[(8 ^ work.normal_reverse) & 0x0F],
        "reverse host text in its entry");
  Check((videoMemory.cells[24 * kScreenCols] & 0xFF) == 'N' && ScreenAttr(1, 25) == ui.attrReverse,
        "the notice in the menus' reverse");
  return 0;
}
