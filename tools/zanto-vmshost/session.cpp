/*
 * Runs the prompt and one command at a time from a single loop. RunSession writes queued output,
 * steps the running command, waits, and hands the bytes it reads to TakeByte. XON, XOFF and CTRL-Y
 * act there at once; other bytes go to a command that takes input, or through typeAhead to
 * EditLine, whose carriage return calls RunCommand. Text for the terminal goes through Out into
 * the line's queue, so nothing shows before FlushLine. CheckTypeAhead stops the terminal with XOFF
 * while too much waits.
 */
#include "session.h"

#include <errno.h>
#include <time.h>

#include <algorithm>
#include <limits>

#include "commands.h"
#include "messages.h"

namespace vmshost {

namespace {

constexpr uint8_t kCtrlY = 0x19;
constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;
constexpr size_t kMaxCommandLine = 1024;
// Type-ahead, as a VMS terminal driver keeps it: XOFF to the terminal when it fills up,
// XON when it has been taken; what a terminal sends on regardless is dropped with a bell.
constexpr size_t kTypeAheadHigh = 200;
constexpr size_t kTypeAheadLow = 40;
constexpr size_t kTypeAheadMax = 4096;

void Prompt(Session& session) { Out(session, "$ "); }

// Every byte in typed stands for one column (EditLine turns tabs into spaces), so one backspace,
// space, backspace per byte clears it: three for DIR.
void EraseTyped(Session& session) {
  std::string erase;
  for (size_t i = 0; i < session.typed.size(); ++i) erase += "\b \b";
  Out(session, erase);
  session.typed.clear();
}

void Interrupt(Session& session) {
  if (session.running) {
    session.running->Stop(session);
    session.running.reset();
  }
  session.typed.clear();
  session.escapeState = 0;
  session.typeAhead.clear();
  DiscardQueued(*session.line);
  session.line->xoff = false;  // as on VMS, CTRL-Y undoes a CTRL-S
  // lastSent is the last byte really written, so it still tells where the cursor stands after the
  // queue was thrown away; at the prompt it is the space of "$ " and a new line is due.
  if (session.line->lastSent != '\n') Out(session, "\r\n");
  OutLine(session, kInterrupt);
  EndCommand(session);
}

// The typed line, byte by byte, with its echo.
void EditLine(Session& session, uint8_t byte) {
  if (session.escapeState == 1) {  // after ESC
    session.escapeState = (byte == '[' || byte == 'O') ? 2 : 0;
    return;
  }
  if (session.escapeState == 2) {  // a cursor key: only up and down mean something here
    // Parameters fall outside this range and are skipped until the final byte: in ESC [ 1 ; 5 A
    // the first to count is the A.
    if (byte < 0x40 || byte > 0x7E) return;
    session.escapeState = 0;
    if (byte == 'A' && !session.recall.empty()) {
      EraseTyped(session);
      session.typed = session.recall;
      Out(session, session.typed);
    } else if (byte == 'B') {
      EraseTyped(session);
    }
    return;
  }
  switch (byte) {
    case '\r': {
      Out(session, "\r\n");
      std::string command = session.typed;
      session.typed.clear();
      if (command.find_first_not_of(" \t") != std::string::npos) session.recall = command;
      RunCommand(session, command);
      return;
    }
    case 0x1B: session.escapeState = 1; return;
    case 0x7F:
    case 0x08:
      if (!session.typed.empty()) {
        session.typed.pop_back();
        Out(session, "\b \b");
      }
      return;
    case 0x15: EraseTyped(session); return;  // CTRL-U
    case '\t': byte = ' '; break;
    default: break;
  }
  // This includes LF, so a terminal that ends its lines with CR LF still enters one command.
  if (byte < 0x20) return;  // other control characters do nothing at the prompt
  if (session.typed.size() >= kMaxCommandLine) {
    Out(session, "\a");
    return;
  }
  session.typed.push_back(static_cast<char>(byte));
  Out(session, std::string_view(reinterpret_cast<const char*>(&byte), 1));
}

// Two thresholds keep XOFF and XON from alternating on every byte: held at 200 waiting bytes,
// input resumes at 40. inputHeld makes each go out once per change.
void CheckTypeAhead(Session& session) {
  size_t pending =
      session.typeAhead.size() + (session.running ? session.running->PendingInput() : 0);
  if (!session.inputHeld && pending >= kTypeAheadHigh) {
    SendFlowControl(*session.line, kXoff);
    session.inputHeld = true;
  } else if (session.inputHeld && pending <= kTypeAheadLow) {
    SendFlowControl(*session.line, kXon);
    session.inputHeld = false;
  }
}

void KeepTyped(Session& session, uint8_t byte) {
  if (session.typeAhead.size() >= kTypeAheadMax) {
    Out(session, "\a");
    return;
  }
  session.typeAhead.push_back(byte);
}

void DrainTypeAhead(Session& session) {
  // Tested for every byte, because a carriage return may start a command; what follows it then
  // stays in typeAhead.
  while (!session.running && !session.typeAhead.empty() && !session.loggedOut) {
    uint8_t byte = session.typeAhead.front();
    session.typeAhead.pop_front();
    EditLine(session, byte);
  }
}

}  // namespace

void Out(Session& session, std::string_view bytes) { Send(*session.line, bytes); }

void OutLine(Session& session, std::string_view text) {
  Out(session, text);
  Out(session, "\r\n");
}

void EndCommand(Session& session) {
  // The explicit length matters: built from the literal alone, the view would stop at the NUL and
  // be empty.
  Out(session, std::string_view("\0", 1));
  Prompt(session);
}

void Fail(Session& session, std::string_view message) {
  OutLine(session, message);
  EndCommand(session);
}

void BeginSession(Session& session, std::string_view banner) {
  Out(session, banner);
  EndCommand(session);
}

void TakeByte(Session& session, uint8_t byte) {
  // The terminal driver acts on these at once, whatever runs.
  if (byte == kXoff) {
    session.line->xoff = true;
    return;
  }
  if (byte == kXon) {
    session.line->xoff = false;
    return;
  }
  if (byte == kCtrlY) {
    Interrupt(session);
    return;
  }
  if (session.running) {
    if (session.running->TakesInput())
      session.running->Input(session, byte);
    else
      KeepTyped(session, byte);
    return;
  }
  KeepTyped(session, byte);
  DrainTypeAhead(session);
}

void RunSession(Session& session) {
  Line& line = *session.line;
  std::vector<pollfd> fds;
  uint8_t buffer[4096];
  for (;;) {
    // A running command steps with the output written as far as it goes, and with fds
    // still holding what the last wait found.
    FlushLine(line);
    if (session.running && !session.running->Step(session, fds)) {
      session.running.reset();
      DrainTypeAhead(session);
      CheckTypeAhead(session);
      // Back to the top, so that the finished command's output, and a command started from
      // type-ahead, need not wait for ppoll.
      continue;
    }
    CheckTypeAhead(session);
    FlushLine(line);
    if (session.loggedOut && Queued(line) == 0) break;
    if (line.hungUp) break;
    fds.clear();
    int64_t timeoutNs = std::numeric_limits<int64_t>::max();
    AddLineFds(line, fds, timeoutNs, session.running && session.running->WantsRoom());
    if (session.running) session.running->AddFds(fds, timeoutNs);
    timespec timeout{};
    timespec* wait = nullptr;
    if (timeoutNs != std::numeric_limits<int64_t>::max()) {
      // ppoll refuses a negative time with EINVAL, which would end the session.
      timeoutNs = std::max<int64_t>(timeoutNs, 0);
      timeout.tv_sec = timeoutNs / 1000000000;
      timeout.tv_nsec = timeoutNs % 1000000000;
      wait = &timeout;
    }
    if (ppoll(fds.data(), fds.size(), wait, nullptr) < 0 && errno != EINTR) break;
    // AddLineFds ran before AddFds, so the line's input is entry 0; after a signal cut the wait
    // short, its revents is still the 0 it was added with.
    if (!fds.empty() && fds[0].fd == line.in && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      size_t got = ReadLine(line, buffer, sizeof buffer);
      for (size_t i = 0; i < got && !session.loggedOut; ++i) TakeByte(session, buffer[i]);
    }
  }
  if (session.running) {
    session.running->Stop(session);
    session.running.reset();
  }
}

}  // namespace vmshost
