// HELP: what this host understands, for someone trying it out.
#include "commands.h"

namespace vmshost {

void HelpCommand(Session& session, const CommandLine& command) {
  // Up to eight words may follow HELP, but none is looked at: HELP COPY prints the same text as
  // HELP alone.
  if (!CheckCommand(session, command, {}, 0, 8)) return;
  // One entry is one line on the terminal, and an empty string gives a blank line. The loop below
  // takes its count from the table, so a line can be added here without another change.
  static const char* const kLines[] = {
      "",
      "  This host knows these DCL commands (each may be shortened, as DIR, SHO DEF):",
      "",
      "  DIRECTORY [mask]      /SIZE /DATE /COLUMNS=n /WIDTH=FILENAME=n",
      "                        masks with * and %, versions ;N ;-N ;*",
      "  SHOW DEFAULT | QUOTA | TIME",
      "  SET DEFAULT [.SUB] | [-] | [USER.SUB] | <...>",
      "  TYPE file             COPY from to             RENAME from to",
      "  DELETE file;N         PURGE [mask] /KEEP=n     CREATE file (end with CTRL-Z)",
      "  CREATE/DIRECTORY [.NAME]                      SET PROTECTION=(...) file",
      "  KERMIT                C-Kermit in this directory (SERVER for transfers)",
      "  LOGOUT",
      "",
      "  CTRL-Y stops what runs; CTRL-S and CTRL-Q hold and resume the output.",
  };
  for (const char* line : kLines) OutLine(session, line);
  EndCommand(session);
}

}  // namespace vmshost
