// The shell's screens in-process: the engine started as StartUp starts it, the headless
// frontend with scripted keys, and a temporary directory as drive D: (the current drive)
// with a second one for the home directory.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/work_area.h"
#include "localfiles/dosfs/dosfs.h"
#include "platform/headless.h"
#include "platform/platform_options.h"
#include "platform/video_memory.h"
#include "shell/saved_state.h"
#include "shell/ui.h"

class ShellTest : public ::testing::Test {
 protected:
  std::string root;  // D:\ ; the home directory is D:\HOME\ .
  std::string startCwd;
  uint8_t hold = 0;
  uint8_t leftSet[4] = {};
  HeadlessFrontend screen;

  void SetUp() override {
    char here[4096];
    startCwd = getcwd(here, sizeof here) ? here : "/";
    char tmpl[] = "/tmp/zanto-shell-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    mkdir((root + "/home").c_str(), 0755);
    platformOptions.drives = {{'D', root}};
    InitDosfs();
    ASSERT_EQ(DosSetDrive(4), 0);
    TakeDosError();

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
    platformOptions.drives.clear();
    (void)chdir(startCwd.c_str());
    std::string cmd = "rm -rf '" + root + "'";
    (void)system(cmd.c_str());
    InitDosfs();
  }

  void MakeFile(const std::string& rel, const std::string& content) const {
    std::ofstream(root + "/" + rel, std::ios::binary) << content;
  }
  void MakeFile(const std::string& rel, const std::vector<uint8_t>& bytes) const {
    std::ofstream(root + "/" + rel, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // Queues keys; text is typed character by character.
  void Keys(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) screen.Press(k);
  }
  void Type(const std::string& cp437) { screen.Type(cp437); }
  static std::pair<int, int> Cursor() { return {work.kursori_x, work.kursori_y}; }
};
