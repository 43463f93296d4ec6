// The file manager's screens in-process: a temporary drive D: (DosfsTest), the engine and
// the shell's state as start-up leaves them, the headless frontend, and a key script whose
// steps wait for what the screen shows.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/saved_state.h"
#include "core/ui.h"
#include "dosfs_fixture.h"
#include "engine/engine.h"
#include "engine/work_area.h"
#include "localfiles/name_list.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/video_memory.h"
#include "shell/startup.h"

class ScreenTest : public DosfsTest {
 protected:
  HeadlessFrontend screen;
  uint8_t leftSet[4] = {};
  uint8_t hold = 0;

  void SetUp() override {
    DosfsTest::SetUp();
    InitShellUnit();
    lastKey = 0;
    ResetEngine();
    InitEngine();
    SetHoldFlag(leftSet, hold);  // as start-up does: the screen is not held
    SaveState(savedState.engineState);
    DeriveUiAttributes();
    savedState.localMask = "*.*";
    savedState.cutCharacters = ";";
    savedState.scrollMode = 1;
    ClearNameList();
    copyPending = false;
    selectAllPending = false;
    BlankVideoMemory();
    frontend = &screen;
  }
  void TearDown() override {
    screen.onScriptDry = nullptr;
    frontend = nullptr;
    DosfsTest::TearDown();
  }

  // A step of a script: when the program asks for a key and ready() holds, check() runs
  // (it may look at the screen) and the keys are typed. The program is single-threaded: a
  // step that stays unready while the program keeps asking for keys (waiting, not just
  // polling once between two pieces of work) fails the test, and ALT-X unwinds what runs.
  struct Step {
    std::function<bool()> ready;
    std::vector<uint16_t> keys;
    std::function<void()> check = [] {};
  };
  void Script(std::vector<Step> steps) {
    auto shared = std::make_shared<std::vector<Step>>(std::move(steps));
    auto next = std::make_shared<size_t>(0);
    auto idle = std::make_shared<int>(0);
    auto unwinding = std::make_shared<int>(0);
    screen.onScriptDry = [this, shared, next, idle, unwinding] {
      if (*unwinding) {
        if (++*unwinding < 200) screen.Press(kKeyAltX);
        return;
      }
      if (*next < shared->size() && (*shared)[*next].ready()) {
        *idle = 0;
        Step& s = (*shared)[(*next)++];
        s.check();
        for (uint16_t k : s.keys) screen.Press(k);
        return;
      }
      if (++*idle < 50) return;
      if (*next < shared->size())
        ADD_FAILURE() << "script step " << *next << " is not ready; screen:\n" << Dump();
      else
        ADD_FAILURE() << "a key is wanted after the script's end; screen:\n" << Dump();
      *unwinding = 1;
      screen.Press(kKeyAltX);
    };
  }

  static std::string Row(int y) { return ScreenRow(y); }
  static bool RowHas(int y, const std::string& text) {
    return Row(y).find(text) != std::string::npos;
  }
  static bool ScreenHas(const std::string& text) {
    for (int y = 1; y <= 25; ++y)
      if (RowHas(y, text)) return true;
    return false;
  }
  static std::string Dump() {
    std::string s;
    for (int y = 1; y <= 25; ++y) s += std::to_string(y) + ": " + Row(y) + "\n";
    return s;
  }
  static std::vector<uint16_t> Typed(std::string_view text) {
    HeadlessFrontend f;
    f.Type(text);
    return {f.keys.begin(), f.keys.end()};
  }
  static std::vector<uint16_t> Keys(std::initializer_list<std::vector<uint16_t>> parts) {
    std::vector<uint16_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
  static uint16_t Alt(char letter) { return AltLetterKey(letter); }
  // The text of the 12 name cells of list entry n (1-based) whose list starts on firstRow.
  static std::string Cell(int n, int firstRow = 5) {
    std::string row = Row(firstRow + (n - 1) / 5);
    row.resize(80, ' ');
    return row.substr(size_t((n - 1) % 5 * 15), 12);
  }
  static uint8_t CellAttr(int n, int firstRow = 5) {
    return ScreenAttr((n - 1) % 5 * 15 + 1, firstRow + (n - 1) / 5);
  }
};
