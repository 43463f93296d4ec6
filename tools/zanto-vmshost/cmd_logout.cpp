// LOGOUT: the session, and with it the program, ends.
#include "commands.h"
#include "vms_time.h"

namespace vmshost {

void LogoutCommand(Session& session, const CommandLine& command) {
  if (!CheckCommand(session, command, {{"BRIEF", 1}, {"FULL", 1}}, 0, 0)) return;
  std::string user = kTopDirectory;
  OutLine(session,
          "  " + user + std::string(13 - user.size(), ' ') + "logged out at " + VmsTimeNow());
  session.loggedOut = true;
}

}  // namespace vmshost
