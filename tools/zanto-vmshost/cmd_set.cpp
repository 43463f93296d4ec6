// SET DEFAULT, SET PROTECTION=(...) and SET TERMINAL.
#include "commands.h"
#include "messages.h"

namespace vmshost {

namespace {

void SetDefault(Session& session, const CommandLine& command) {
  DirPath dir;
  std::string error;
  if (!ParseDirectorySpec(command.params[1], session.current, dir, error))
    return Fail(session, error);
  std::string diskPath;
  // VMS would take a directory that is not there and fail at the next listing; here the
  // default only ever names a directory that exists.
  if (!FindDirectory(session.volume, dir, diskPath))
    return Fail(session, std::string(kDirSyntax) + "\r\n" + kDirNotFound);
  session.current = dir;
  EndCommand(session);
}

// Protection is not kept: every file of the volume is the user's to read, write and
// delete. The files named must exist.
void SetProtection(Session& session, const CommandLine& command, const std::string& keyword) {
  if (keyword.find('=') == std::string::npos) return Fail(session, kValReq);
  if (command.params.size() < 2) return Fail(session, kInsfPrm);
  for (size_t i = 1; i < command.params.size(); ++i) {
    Located where;
    if (!LocateSpec(session, command.params[i], true, where)) return;
    FillDefaults(where.spec, "", "");
    if (SelectFiles(ListDirectory(where.diskDir), where.spec, VersionDefault::Newest).empty())
      return Fail(session, SearchFail("SET", where.spec, kFileNotFound));
  }
  EndCommand(session);
}

}  // namespace

void SetCommand(Session& session, const CommandLine& command) {
  if (command.params.empty()) return Fail(session, kInsfPrm);
  std::string keyword = command.params[0];
  std::string word = keyword.substr(0, keyword.find('='));
  if (Abbreviates(word, "DEFAULT", 3)) {
    if (!CheckCommand(session, command, {}, 2, 2)) return;
    return SetDefault(session, command);
  }
  if (Abbreviates(word, "PROTECTION", 4)) {
    if (!CheckCommand(session, command, {{"LOG", 3}, {"CONFIRM", 4}}, 2, 16)) return;
    return SetProtection(session, command, keyword);
  }
  if (Abbreviates(word, "TERMINAL", 4)) return EndCommand(session);  // the line is what it is
  Fail(session, WithWord(kIvKeyw, word));
}

}  // namespace vmshost
