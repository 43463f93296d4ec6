// The host file manager in-process: the engine and the shell's state as start-up leaves
// them, the headless frontend, and a scripted VMS host on a kernel pty that echoes what
// it is typed and answers each command line from a table.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../serial/pty_host.h"
#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "hostfiles/host_listing.h"
#include "localfiles/name_list.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/platform_options.h"
#include "serial/serial.h"
#include "shell/startup.h"

using namespace std::string_literals;

// One answer: what the host prints after the echo of the command line. A pause after
// the first carriage return lets a reader that drains the line (SendAndWait) return
// before the rest comes, as a real host's time to work out the answer does.
struct HostAnswer {
  std::string first;
  std::string rest;
  int pauseMs = 0;
};

class ScriptedVms {
 public:
  // Answers by the start of the command line; the longest prefix that matches wins.
  std::map<std::string, HostAnswer> answers;
  std::function<void(const std::string&)> onCommand;  // runs for each full command line

  ~ScriptedVms() { Stop(); }

  void Start() {
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<std::string> Commands() {
    std::lock_guard<std::mutex> g(lock_);
    return commands_;
  }

  PtyHost pty;
  const std::string& slavePath = pty.slavePath;

 private:
  void Write(const std::string& bytes) { pty.Write(bytes, &done_); }
  void Answer(const std::string& line) {
    const HostAnswer* best = nullptr;
    size_t bestLength = 0;
    for (const auto& [prefix, a] : answers)
      if (line.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= bestLength) {
        best = &a;
        bestLength = prefix.size();
      }
    if (!best) {
      Write("%DCL-W-IVVERB, unrecognized command verb\r\n\0$ "s);
      return;
    }
    Write(best->first);
    if (best->pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(best->pauseMs));
    Write(best->rest);
  }
  void Run() {
    std::string typed;
    while (!done_) {
      for (char c : pty.ReadSome(5)) {
        if (c == 0x11 || c == 0x13) continue;  // the terminal's flow control
        if (c == 0x19) {                       // CTRL-Y
          typed.clear();
          Record("^Y");
          Write("\r\n*INTERRUPT*\r\n\0$ "s);
          continue;
        }
        if (c == '\r') {
          Write("\r\n");
          std::string line = typed;
          typed.clear();
          Record(line);
          Answer(line);
          continue;
        }
        typed += c;
        Write(std::string(1, c));
      }
    }
  }
  void Record(const std::string& line) {
    {
      std::lock_guard<std::mutex> g(lock_);
      commands_.push_back(line);
    }
    if (onCommand) onCommand(line);
  }

  std::thread thread_;
  std::atomic<bool> done_{false};
  std::mutex lock_;
  std::vector<std::string> commands_;
};

// A recorded answer of zanto-vmshost (tests/fixtures/vmshost/), without the echo of the
// command line that it begins with.
inline std::string RecordedAnswer(const std::string& file) {
  std::ifstream in(std::string(ZANTO_SOURCE_DIR) + "/tests/fixtures/vmshost/" + file,
                   std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string all = s.str();
  return all.substr(all.find('\n') + 1);
}

// A SHOW answer as a VMS host gives it: a carriage return, a pause, the lines.
inline HostAnswer Shown(const std::string& answer) {
  size_t cr = answer.find('\r');
  return {answer.substr(0, cr + 1), answer.substr(cr + 1), 60};
}

class HostFilesTest : public ::testing::Test {
 protected:
  HeadlessFrontend screen;
  uint8_t leftSet[4] = {};
  uint8_t hold = 0;
  ScriptedVms host;
  std::chrono::steady_clock::time_point start;
  std::function<bool()> altXWhen;  // ALT-X when the host would otherwise keep us waiting
  int deadlineSeconds = 5;

  void SetUp() override {
    InitShellUnit();
    lastKey = 0;
    InitEngine();
    SetHoldFlag(leftSet, hold);
    SaveState(savedState.engineState);
    DeriveUiAttributes();
    savedState.hostMask = "*.*;*";
    savedState.showDetails = 0;
    savedState.cutCharacters = ";";
    ClearNameList();
    savedState.lineSpeed = 9600;
    copyPending = false;
    selectAllPending = false;
    hostManager = HostManagerState{};
    BlankVideoMemory();
    frontend = &screen;
    start = std::chrono::steady_clock::now();
    screen.onScriptDry = [this] {
      bool late = std::chrono::steady_clock::now() - start > std::chrono::seconds(deadlineSeconds);
      if (late) ADD_FAILURE() << "the host kept us waiting; screen:\n" << Dump();
      if (late || (altXWhen && altXWhen())) screen.Press(kKeyAltX);
    };
    host.answers["SHOW QUOTA"] = Shown(RecordedAnswer("show_quota.bin"));
    host.answers["SHOW DEFAULT"] = Shown(RecordedAnswer("show_default.bin"));
    host.Start();
    platformOptions.com[0] = host.slavePath;
    SerialInstall(1);
    SerialSetLine(9600, 8, 1, 'N');
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!SerialLineUp() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void TearDown() override {
    SerialUninstall();
    host.Stop();
    screen.onScriptDry = nullptr;
    frontend = nullptr;
  }

  void Directory(const std::string& answer) {
    host.answers["DIRECTORY/columns=1/width=filename=1 "] = {answer, "", 0};
    host.answers["DIRECTORY/columns=1/width=filename=1/size/date "] = {answer, "", 0};
  }

  static std::string Row(int y) { return ScreenRow(y); }
  static std::string Dump() {
    std::string s;
    for (int y = 1; y <= 25; ++y) s += std::to_string(y) + ": " + Row(y) + "\n";
    return s;
  }
  // The text of grid cell (col, row), 20 columns from its screen position.
  static std::string GridText(int col, int row) {
    std::string r = Row(row + kGridFirstRow - 1);
    r.resize(80, ' ');
    std::string cell = r.substr(size_t((col - 1) * kGridColWidth), kGridColWidth);
    return cell.erase(cell.find_last_not_of(' ') + 1);
  }
};

// Keys for a manager that runs: each step's keys are typed once its condition holds on
// the screen (the manager drops keys typed while it reads the host).
struct KeyStep {
  std::function<bool()> ready;
  std::vector<uint16_t> keys;
};
inline void RunKeySteps(HeadlessFrontend& screen, std::vector<KeyStep> steps) {
  auto shared = std::make_shared<std::vector<KeyStep>>(std::move(steps));
  auto next = std::make_shared<size_t>(0);
  auto previous = screen.onScriptDry;
  screen.onScriptDry = [&screen, shared, next, previous] {
    if (*next < shared->size() && (*shared)[*next].ready()) {
      for (uint16_t k : (*shared)[(*next)++].keys) screen.Press(k);
      return;
    }
    previous();
  };
}
