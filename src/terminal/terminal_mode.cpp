#include "terminal/terminal_mode.h"

#include <poll.h>

#include <chrono>
#include <cstdio>

#include "engine/engine.h"
#include "localfiles/dosfs/dosfs.h"
#include "localfiles/file_ops.h"
#include "platform/frontend.h"
#include "platform/keys.h"
#include "platform/wake.h"
#include "serial/serial.h"
#include "shell/conversion.h"
#include "shell/saved_state.h"
#include "shell/ui.h"
#include "terminal/debug_display.h"
#include "terminal/graphics/vector.h"
#include "terminal/capture.h"
#include "terminal/printing.h"
#include "terminal/scrollback.h"
#include "terminal/terminal_commands.h"
#include "terminal/upload.h"

TerminalModeState terminalState;

namespace {

TerminalModeState& ts = terminalState;

// How many received bytes one pass may take while nothing else needs doing: the rest of a
// pass (row 25, keys, presenting) is then done once a burst instead of once a byte, which
// nobody can tell apart but which keeps up with a host that sends as fast as a pty can
// carry. A burst is at most what lies in one piece in the ring.
constexpr size_t kBurst = 2048;

// The idle wait of a pass that found neither a byte nor a key: a key, news on the line or
// the time-out ends it.
constexpr int kIdleWaitMs = 100;

const char* PrintStateText(uint16_t request) {
  switch (request) {
    case 1: return "PRINT R   ";
    case 2: return "PRINT R+FF";
    case 3: return "  PRINT   ";
    case 4: return "PRINT ALL ";
    default: return nullptr;
  }
}

bool Sending() { return savedState.sendOpen && savedState.sending; }

// While its loop runs, terminal mode reads the line itself whenever the ring runs empty
// (SerialListen, on lines that pass bytes as they are): a host that streams then costs no
// hand-over between threads for every ring-full, which with a ring of 2001 bytes is most
// of what showing its output costs. Whatever waits for a key instead (a command, a prompt,
// a notice) gives the line back to the driver first, so that its XOFF holds the host back
// meanwhile.
void ReadTheLineHere() { SerialListen(true); }
void LeaveTheLineToTheDriver() {
  SerialListen(false);
  SerialHandBack();
}

// The flags a redraw of row 25 puts back from statusSave must be the ones in force now,
// not those of when the row was saved: a stale "SEIS" or a lost "PRINT ALL" would
// mislead. So a flag written on its own goes into the saved row as well.
void KeepInStatusSave(uint16_t x, uint16_t count) { ReadScreen(ts.statusSave + x - 1, count, x, 25); }

// What row 25 shows is redrawn at the next look (ShowPrintState, the main loop's check of
// the host's XOFF) whatever the print request and the XOFF are: the states taken as shown
// are ones they never have.
void ForceStatusRedraw() {
  ts.shownPrintState = 0xFFFF;
  ts.shownHostXoff = 0xFF;
}

void ShowHostXoff() {
  ts.shownHostXoff = hostXoff;
  if (ts.shownHostXoff == 1)
    WriteTextAt(75, 25, uiAttributes.attrReverse, "SEIS", 0);
  else
    WriteTextAt(75, 25, uiAttributes.attrNormal, "    ", 0);
  KeepInStatusSave(75, 4);
}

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
    return lastKey != 0 || Sending() || printRequest != ts.shownPrintState ||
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
        if (LineProgress() == progress) frontend->WaitForEvent(kIdleWaitMs);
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

// Runs notice; when it showed (failed), puts back row 1, the engine's state and the key
// that was waiting, unless the notice was left with ALT-X.
template <class Notice>
void KeepTerminalAroundNotice(Notice notice, bool& failed) {
  // While the picture is up the text screen cannot be read; the redraw that ends graphics
  // mode puts row 1 back then.
  const bool textShown = !graphicsMode;
  uint16_t row1[kScreenCols] = {};
  if (textShown) ReadScreen(row1, kScreenCols, 1, 1);
  EngineStateBlock state;
  SaveState(state);
  const uint16_t waiting = lastKey;
  LeaveTheLineToTheDriver();
  notice();
  if (!failed) return;
  if (textShown) WriteScreen(row1, kScreenCols, 1, 1);
  RestoreState(state);
  if (lastKey != kKeyAltX) lastKey = waiting;
}

}  // namespace

uint16_t WaitTerminalInput() {
  uint16_t key = 0;
  for (;;) {
    NextInput(key);
    if (key != 0) return key;
    frontend->WaitForEvent(kIdleWaitMs);
  }
}

const char* TerminalName(int type) {
  static const char* const kNames[] = {"ZANTO", "HEXDUMP", "N\x84yt\x84 CTLR-koodit", "Teletype"};
  return (type >= 0 && type <= 3) ? kNames[type] : kNames[0];
}

void RefreshHook() {
  ts.receiveHook = printRequest != 0 || savedState.capturing || terminalType != 0 ||
                   savedState.waitingForLf;
}

void SaveTerminalScreen() {
  // In graphics mode the engine holds its text screen back from the display, so the
  // display has nothing to give; the ring keeps the screen from before.
  if (!graphicsMode) SaveScreenToRing();
  SaveState(savedState.engineState);
}

void ShowPrintState() {
  if (printRequest == ts.shownPrintState) return;
  // A GS from the host asks for the vector-graphics mode in bit 15.
  if (printRequest & 0x8000) {
    printRequest = uint16_t(printRequest & 0x7FFF);
    TurnGraphicsOn();
  }
  RefreshHook();
  const char* text = PrintStateText(printRequest);
  if (text)
    WriteTextAt(1, 25, uiAttributes.attrReverse, text, 0);
  else
    WriteTextAt(1, 25, uiAttributes.attrNormal, "          ", 0);
  KeepInStatusSave(1, 10);
  if (!PrinterControllerOn()) savedState.printerBuffer.clear();
  ts.shownPrintState = printRequest;
}

void ShowFileFlags() {
  RefreshHook();
  if (graphicsMode) return;
  WriteScreen(ts.statusSave, kScreenCols, 1, 25);
  if (Sending())
    WriteTextAt(73, 25, uiAttributes.attrReverse, "R", 0);
  else
    WriteTextAt(73, 25, uiAttributes.attrNormal, " ", 0);
  const bool capturing = savedState.captureOpen && savedState.capturing;
  // "w" only for capturing as shown; a file opened with neither mode still shows "W",
  // so the user sees that writing is on even though nothing goes into it.
  if (capturing && savedState.captureAsShown)
    WriteTextAt(74, 25, uiAttributes.attrReverse, "w", 0);
  else if (capturing)
    WriteTextAt(74, 25, uiAttributes.attrReverse, "W", 0);
  else
    WriteTextAt(74, 25, uiAttributes.attrNormal, " ", 0);
  ReadScreen(ts.statusSave, kScreenCols, 1, 25);
}

void RedrawTerminal() {
  const int type = terminalType;
  RefreshHook();
  if (!graphicsMode) {
    ClearToEol(1, 25);
    ShowScreenFromRing();
    RestoreState(savedState.engineState);
    if (type == 0) {
      if (ts.bannerPending) WriteTextAt(25, 25, uiAttributes.attrBright, kTerminalBanner, 0);
    } else {
      PrepareDebugScreen(type);
    }
    if (savedState.localMode) WriteTextAt(15, 25, uiAttributes.attrBright, "LOCAL", 0);
  }
  lastKey = 0;
  ForceStatusRedraw();
  ShowPrintState();
  ReadScreen(ts.statusSave, kScreenCols, 1, 25);
  ShowFileFlags();
}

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

void StatusPrompt(const ShortStr& text) {
  WriteTextAt(1, 25, uiAttributes.attrReverse, text, 0);
  lastKey = WaitTerminalInput();
  WriteScreen(ts.statusSave, 30, 1, 25);
}

void TerminalIOErrorNotice(bool& failed) {
  KeepTerminalAroundNotice([&] { IOErrorNotice(failed); }, failed);
}

void TerminalFileResult(uint16_t error, bool& failed) {
  if (error == kDosOk) DosCallResult(error, failed);
  else KeepTerminalAroundNotice([&] { DosCallResult(error, failed); }, failed);
}

int AskChoice(const ShortStr& prompt) {
  ClearToEol(1, 25);
  WriteTextAt(1, 25, uiAttributes.attrBright, prompt, 1);
  for (;;) {
    WaitKey(lastKey);
    if (lastKey == kKeyAltX) return 0;
    uint8_t c = uint8_t(lastKey & 0xFF);
    if (c >= '1' && c <= '3') return c - '0';
    if (c == '0') return 0;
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
