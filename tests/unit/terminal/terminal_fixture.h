// The engine, the shell's state and terminal mode as the program's start-up leaves them,
// on the headless frontend; helpers to script keys against what the screen shows.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "engine/work_area.h"
#include "platform/headless.h"
#include "shell/startup.h"
#include "terminal/graphics/vector.h"
#include "terminal/scrollback.h"
#include "terminal/terminal_mode.h"
#include "terminal/terminal_state.h"

// Keeps row 25 as it stood at each forced present (a notice shown before a pause).
struct RecordingFrontend : HeadlessFrontend {
  std::vector<std::string> forcedRows25;
  void Present(bool force) override {
    HeadlessFrontend::Present(force);
    if (force) forcedRows25.push_back(ScreenRow(25));
  }
};

class TerminalTest : public ::testing::Test {
 protected:
  RecordingFrontend screen;

  void SetUp() override {
    InitShellUnit();
    terminalState = TerminalModeState{};
    lastKey = 0;
    ResetEngine();
    InitEngine();
    ResetVectorGraphics();
    SetHoldFlag(terminalState.leftSet, graphicsMode);
    SetHostVariables(printRequest, printFirstRow, printLastRow, noLocalEcho);
    UseFinnishAscii();
    savedState.conversionMode = '1';
    savedState.serialPort = 1;
    savedState.debugLineChange = 2;
    SaveState(savedState.engineState);
    DeriveUiAttributes();
    ReserveScrollback();
    ringPos = 0;
    BlankVideoMemory();
    std::vector<uint16_t> blank(kScreenCells, 0x0720);
    WriteScreen(blank.data(), kScreenCells, 1, 1);
    SaveScreenToRing();
    frontend = &screen;
  }
  void TearDown() override {
    screen.onScriptDry = nullptr;
    frontend = nullptr;
  }

  static std::string Row(int y) { return ScreenRow(y); }
  static bool ScreenHas(const std::string& text) {
    for (int y = 1; y <= kScreenRows; ++y)
      if (ScreenRow(y).find(text) != std::string::npos) return true;
    return false;
  }

  // Steps of a script: when ready() holds, its keys are typed. A script that does not
  // finish in time fails the test and ends terminal mode with ALT-X.
  struct Step {
    std::function<bool()> ready;
    std::vector<uint16_t> keys;
  };
  void Script(std::vector<Step> steps, double seconds = 10) {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    auto shared = std::make_shared<std::vector<Step>>(std::move(steps));
    auto next = std::make_shared<size_t>(0);
    screen.onScriptDry = [this, shared, next, deadline] {
      if (*next < shared->size()) {
        Step& s = (*shared)[*next];
        if (s.ready()) {
          for (uint16_t k : s.keys) screen.Press(k);
          ++*next;
          return;
        }
      } else {
        return;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "script step " << *next << " never became ready; screen:\n" << Dump();
        *next = shared->size();
        screen.Press(0x2D00);
      }
    };
  }
  static std::string Dump() {
    std::string s;
    for (int y = 1; y <= kScreenRows; ++y) s += ScreenRow(y) + "\n";
    return s;
  }
  static std::vector<uint16_t> Typed(std::string_view text) {
    std::vector<uint16_t> keys;
    HeadlessFrontend f;
    f.Type(text);
    for (uint16_t k : f.keys) keys.push_back(k);
    return keys;
  }
};
