// The shell's screens in-process: the engine started as StartUp starts it, the headless
// frontend with scripted keys, and a temporary directory as drive D: (the current drive)
// with a second one for the home directory.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "../support/temp_drive.h"
#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "engine/work_area.h"
#include "localfiles/dosfs/dosfs.h"
#include "platform/headless.h"
#include "platform/platform_options.h"
#include "platform/video_memory.h"
#include "shell/startup.h"

class ShellTest : public ::testing::Test, protected TempDrive {
 protected:
  // root is D:\ ; the home directory is D:\HOME\ .
  uint8_t hold = 0;
  uint8_t leftSet[4] = {};
  HeadlessFrontend screen;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenDrive("shell"));
    MakeDir("home");

    InitShellUnit();
    homeDirectory = "D:\\HOME\\";
    ResetEngine();
    InitEngine();
    SetHotKey(kKeyAltZ, kKeyAltX, quitFlag);
    SetHoldFlag(leftSet, hold);
    SetHostVariables(printRequest, printFirstRow, printLastRow, noLocalEcho);
    SaveState(savedState.engineState);
    DeriveUiAttributes();
    std::vector<uint16_t> blank(kScreenCells, 0x0720);
    WriteScreen(blank.data(), kScreenCells, 1, 1);
    frontend = &screen;
    lastKey = 0;
    pendingDosError = 0;
  }
  void TearDown() override {
    frontend = nullptr;
    CloseDrive();
  }

  using TempDrive::MakeFile;
  void MakeFile(const std::string& rel, const std::vector<uint8_t>& bytes) const {
    MakeFile(rel, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // Queues keys; text is typed character by character.
  void Keys(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) screen.Press(k);
  }
  void Type(const std::string& cp437) { screen.Type(cp437); }
  static std::pair<int, int> Cursor() { return {work.kursori_x, work.kursori_y}; }
};
