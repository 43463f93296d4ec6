// The logged-in user's command level: the prompt, the typed line with its echo,
// CTRL-Y, and the command that runs.
#pragma once

#include <poll.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "filespec.h"
#include "line.h"
#include "vfs.h"

namespace vmshost {

struct Session;

// A command that goes on after its verb has returned: TYPE sends a file as the line takes
// it, KERMIT relays. The loop asks it for its descriptors and lets it step after each wait.
struct RunningCommand {
  virtual ~RunningCommand() = default;
  virtual void AddFds(std::vector<pollfd>& fds, int64_t& timeoutNs) {}
  // True while it has more to send as soon as the line takes it.
  virtual bool WantsRoom() const { return false; }
  // Returns false when the command has finished (it has then sent all it had).
  virtual bool Step(Session& session, const std::vector<pollfd>& fds) = 0;
  // Bytes typed while it runs go to it instead of the type-ahead.
  virtual bool TakesInput() const { return false; }
  virtual void Input(Session& session, uint8_t byte) {}
  // Typed bytes it has taken but not yet passed on.
  virtual size_t PendingInput() const { return 0; }
  // CTRL-Y: stop at once.
  virtual void Stop(Session& session) {}
};

struct Session {
  Line* line = nullptr;
  Volume volume;
  DirPath current;
  long quotaBlocks = 10000;

  std::string typed;              // the command line being typed
  std::string recall;             // the last command, for the up arrow
  int escapeState = 0;            // within an escape sequence from a cursor key
  std::deque<uint8_t> typeAhead;  // typed while a command ran
  std::unique_ptr<RunningCommand> running;
  bool inputHeld = false;  // we have sent XOFF for our type-ahead
  bool loggedOut = false;
};

// Output of commands: every line ends with CR LF.
void Out(Session& session, std::string_view bytes);
void OutLine(Session& session, std::string_view text);
// The end of every command: one NUL, then the prompt.
void EndCommand(Session& session);
// An error or warning message (one or more lines, "\r\n" between them), then EndCommand.
void Fail(Session& session, std::string_view message);

void BeginSession(Session& session, std::string_view banner);
// One byte from the terminal.
void TakeByte(Session& session, uint8_t byte);
// Runs until the user logs out or the line hangs up.
void RunSession(Session& session);

}  // namespace vmshost
