// SHOW DEFAULT, SHOW QUOTA and SHOW TIME.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "commands.h"
#include "messages.h"
#include "vms_time.h"

namespace vmshost {

namespace {

// A terminal program reading these answers waits for the line feed of the echo and the
// carriage return of the empty line that begins the answer, and then reads on only while
// bytes keep coming: everything already there when it has matched is thrown away. So the
// host pauses after that carriage return, as a real host does while it works out the
// answer, and the answer's lines come after the reader has returned.
constexpr int64_t kAnswerPauseNs = 100 * 1000000LL;

struct PausedAnswer : RunningCommand {
  std::string rest;
  int64_t dueNs = 0;

  void AddFds(std::vector<pollfd>&, int64_t& timeoutNs) override {
    if (dueNs > 0) timeoutNs = std::min(timeoutNs, std::max<int64_t>(dueNs - MonotonicNs(), 0));
  }
  bool Step(Session& session, const std::vector<pollfd>&) override {
    if (dueNs == 0) {
      if (Queued(*session.line) > 0) return true;  // the pause begins once the CR is out
      dueNs = MonotonicNs() + kAnswerPauseNs;
      return true;
    }
    if (MonotonicNs() < dueNs) return true;
    Out(session, rest);
    EndCommand(session);
    return false;
  }
};

void Answer(Session& session, const std::string& lines) {
  Out(session, "\r");
  auto answer = std::make_unique<PausedAnswer>();
  answer->rest = "\n" + lines;
  session.running = std::move(answer);
}

std::string QuotaLines(Session& session) {
  long used = static_cast<long>(BlocksUsed(session.volume.root));
  long available = session.quotaBlocks - used;
  return "  User [" + std::string(kTopDirectory) + "] has " + std::to_string(used) +
         " blocks used, " + std::to_string(available < 0 ? 0 : available) + " available,\r\n  of " +
         std::to_string(session.quotaBlocks) +
         " authorized and permitted overdraft of 100 blocks on " + kDeviceName + "\r\n";
}

}  // namespace

void ShowCommand(Session& session, const CommandLine& command) {
  if (!CheckCommand(session, command, {}, 0, 1)) return;
  if (command.params.empty()) return Fail(session, kInsfPrm);
  const std::string& what = command.params[0];
  if (Abbreviates(what, "DEFAULT", 3))
    return Answer(session, "  " + DirectoryText(session.current) + "\r\n");
  if (Abbreviates(what, "QUOTA", 3)) return Answer(session, QuotaLines(session));
  if (Abbreviates(what, "TIME", 2)) {
    OutLine(session, "  " + VmsTimeNow(false));
    return EndCommand(session);
  }
  Fail(session, WithWord(kIvKeyw, what));
}

}  // namespace vmshost
