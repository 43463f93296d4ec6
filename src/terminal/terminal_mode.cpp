#include "terminal/terminal_mode.h"

#include <poll.h>

#include <chrono>
#include <cstdio>

#include "core/conversion.h"
#include "core/line_notice.h"
#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "platform/frontend.h"
#include "platform/keys.h"
#include "platform/wake.h"
#include "serial/serial.h"
#include "terminal/capture.h"
#include "terminal/debug_display.h"
#include "terminal/graphics/vector.h"
#include "terminal/printing.h"
#include "terminal/scrollback.h"
#include "terminal/status_line.h"
#include "terminal/terminal_commands.h"
#include "terminal/terminal_screen.h"
#include "terminal/terminal_state.h"
#include "terminal/upload.h"

namespace {

TerminalModeState& ts = terminalState;

// How many received bytes one pass may take while nothing else needs doing: the rest of a
// pass (row 25, keys, presenting) is then done once a burst instead of once a byte, which
// nobody can tell apart but which keeps up with a host that sends as fast as a pty can
// carry. A burst is at most what lies in one piece in the ring.
constexpr size_t kBurst = 2048;

void SendTypedByte(uint8_t c, int type) {
  if (!savedState.localMode) SerialSendByte(c);
  lastKey = 0;
  if (noLocalEcho == 0 || savedState.localMode) HandleHostByte(c);
  if (ts.bannerPending) {
    ts.bannerPending = false;
    SaveTerminalScreen();
    if (type == 0) RedrawTerminal();
  }
}

// What a burst of received bytes must stop for, so that it is acted on before the next
// byte: a key waiting to be handled, a file being sent, a print or graphics request, a
// change of the host's XOFF or of the path the bytes take.
struct BurstWatch {
  bool hook = ts.receiveHook;
  bool graphics = graphicsMode;
  bool Ends() const {
    return lastKey != 0 || SendingFile() || printRequest != ts.shownPrintState ||
           hostXoff != ts.shownHostXoff || ts.receiveHook != hook || graphicsMode != graphics;
  }
};

// No byte needs the slow path of HandleHostByte: nothing but the interpreter sees them, or
// besides it only a capture of every byte (mode 1), which takes the run as it came.
bool StraightToTheInterpreter() {
  if (graphicsMode) return false;
  if (!ts.receiveHook) return true;
  const SavedState& s = savedState;
  return printRequest == 0 && terminalType == 0 && !s.waitingForLf && !s.captureAsShown;
}

// Takes what the line holds: the run of bytes that lies in one piece in the ring, straight
// to the interpreter or through the slow path, fed where they lie and taken after. Nothing
// that handles them touches the ring (a notice gives the line to the driver, which only
// fills free slots), and a take after a flush takes nothing. True when a byte was taken.
bool TakeHostBytes() {
  const uint8_t* run;
  const size_t count = SerialPeekRun(run);
  if (count == 0) return false;
  const BurstWatch watch;
  // When something already waits, one byte is taken, as a pass of its own takes.
  const size_t most = watch.Ends() ? 1 : std::min<size_t>(count, kBurst);
  size_t fed = 0;
  if (StraightToTheInterpreter()) {
    // One call for the run; it stops after the byte that made a print or graphics request.
    fed = FeedChars(run, most);
    CaptureReceivedBytes(run, fed);
  } else {
    while (fed < most) {
      uint8_t c = run[fed++];
      if (ts.receiveHook) {
        HandleHostByte(c);
      } else {
        uint8_t failed = 0;
        VectorDecode(c, failed);
      }
      if (watch.Ends()) break;
    }
  }
  SerialTakeRun(run, fed);
  return true;
}

// The position of the view on row 25 while scrolling: lines for a capture file, screens
// otherwise.
ShortStr PositionText() {
  char buf[16];
  if (savedState.captureOpen)
    std::snprintf(buf, sizeof buf, " R:%3d ", ts.linesBack + 24);
  else
    std::snprintf(buf, sizeof buf, " P:%3d ", ts.linesBack / 24);
  return ShortStr(buf);
}

// A command key (character 0): the command, then any scrolling of the view it asked for.
void RunCommandKey() {
  SaveTerminalScreen();
  DeriveUiAttributes();
  ReadScreen(ts.statusSave, kScreenCols, 1, 25);
  ts.viewingHistory = false;
  ringLive = ringPos;
  ts.linesBack = 0;
  for (;;) {
    ts.scrollStep = kNoScroll;
    RunTerminalCommand(lastKey);
    if (ts.scrollStep == kNoScroll) break;
    // A scrolling key that cannot scroll is used up, or the main loop would run it again.
    if (graphicsMode || !scrollbackEnabled) {
      lastKey = 0;
      break;
    }
    ts.linesBack = int16_t(ts.linesBack - ts.scrollStep / kLineBytes);
    ringPos = uint16_t(ringPos + ts.scrollStep);
    ShowScreenFromRing();
    ts.viewingHistory = true;
    StatusPrompt(PositionText());
    if ((lastKey & 0xFF) != 0) break;
  }
  WriteScreen(ts.statusSave, kScreenCols, 1, 25);
}

// While the host streams, the loop must neither poll the keyboard for every burst nor
// sleep in the frontend's wait, which draws the whole screen each time: a present per
// ring-full would cost more than the bytes themselves. So keys are looked at every few
// milliseconds, and an empty ring is waited out on the line's own wake-up. A look that
// found something (a key, a byte of the engine's reply to the host) is followed by another
// at once: the rest of a reply or of a key's sequence must not wait a pause a byte.
class LinePace {
 public:
  void Took() { lastByte = Now(); }
  bool Streaming() const { return Now() - lastByte < kStreamingMs; }
  bool KeyPollDue() {
    auto now = Now();
    if (Streaming() && !found && now - lastKeyPoll < kKeyPollMs) return false;
    lastKeyPoll = now;
    return true;
  }
  void Polled(uint16_t key) { found = key != 0; }
  // Waits a little for the reader to refill the ring.
  static void AwaitBytes() {
    pollfd p{WakeFd(), POLLIN, 0};
    if (poll(&p, 1, kRefillWaitMs) > 0) DrainWake();
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kStreamingMs = std::chrono::milliseconds(50);
  static constexpr auto kKeyPollMs = std::chrono::milliseconds(5);
  static constexpr int kRefillWaitMs = 5;
  static Clock::time_point Now() { return Clock::now(); }
  Clock::time_point lastByte{}, lastKeyPoll{};
  bool found = false;
};

void MainLoop(int type) {
  LinePace pace;
  for (;;) {
    FlushCaptureFile();  // what the last pass gave it
    ReadTheLineHere();
    const uint64_t progress = LineProgress();
    const bool took = TakeHostBytes();
    if (took) pace.Took();
    if (printRequest != ts.shownPrintState) ShowPrintState();
    if (hostXoff != ts.shownHostXoff) ShowHostXoff();
    if (lastKey == 0 && pace.KeyPollDue()) {
      if (savedState.debugKeyboard)
        PollKey(lastKey);
      else
        NextInput(lastKey);
      pace.Polled(lastKey);
    }
    if (lastKey == 0 && !UploadPending()) {
      if (took) {
        frontend->Present(false);
      } else if (pace.Streaming()) {
        pace.AwaitBytes();
        frontend->Present(false);
      } else {
        ShowLineNotice();
        // Bytes that came after the look at the ring may have had their wake-up taken by
        // the key poll's own short wait; then there is no waiting now.
        if (LineProgress() == progress) frontend->WaitForEvent(kTerminalIdleWaitMs);
      }
      continue;
    }
    uint8_t c = uint8_t(lastKey & 0xFF);
    if (lastKey == kKeyEnter && SerialRestartLine()) {
      lastKey = 0;  // RETURN on an exec: line whose command ended starts it again (row 25 says so)
    } else if (c != 0 || lastKey == kKeyNul) {
      SendTypedByte(c, type);
    } else if (lastKey != 0) {
      LeaveTheLineToTheDriver();
      RunCommandKey();
      if (lastKey == kKeyAltX) return;
    } else if (uint8_t b; NextUploadByte(b)) {
      SendTypedByte(b, type);
    }
  }
}

}  // namespace

void HandleHostByte(uint8_t b) {
  const int type = terminalType;
  if (savedState.waitingForLf && b == '\n') {
    savedState.waitingForLf = 0;
    savedState.sending = 1;
    ShowFileFlags();
  }
  if (type >= 1 && type <= 3) {
    DebugDisplayByte(type, b);
    CaptureReceivedByte(b);
    return;
  }
  CaptureReceivedByte(b);
  if (PrinterControllerOn()) {
    PrinterControllerByte(b);
    return;
  }
  if (graphicsMode) {
    uint8_t failed = 0;
    VectorDecode(b, failed);
  } else {
    FeedChar(b);
  }
  CaptureShownByte(b);
  if (printRequest != 0) {
    ShowPrintState();
    PrintAfterFeed(b);
  }
}

void TerminalMode(int type) {
  if (type < 0 || type > 3) type = 0;
  LeaveGraphics();
  BuildTransferTable(savedState.pairHost, savedState.pairPc);
  BuildUploadTable();
  ts.bannerPending = true;
  terminalType = int16_t(type);
  if (scrollbackEnabled) SetScrollSave(scrollSave, 1);
  RedrawTerminal();
  MainLoop(type);
  FlushCaptureFile();
  LeaveTheLineToTheDriver();
  LeaveGraphics();
  WriteTextAt(25, 25, uiAttributes.attrBright, " P\x84\x84te-emu loppu! ", 0);
  SetScrollSave(scrollSave, 0);
}
