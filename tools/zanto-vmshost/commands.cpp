/*
 * Takes a typed line to the verb function that carries it out, and gives those functions their
 * shared checks and messages. RunCommand parses the text, finds the verb in kVerbs and passes on
 * the session with the parsed command. When CheckCommand or LocateSpec returns false, the fault
 * has already gone through Fail, so the caller has only to return.
 */
#include "commands.h"

#include "messages.h"

namespace vmshost {

namespace {

struct VerbDef {
  const char* name;
  // Fewest letters accepted for the verb. A new entry must not share its shortest form with
  // another: TYPE takes a lone T, so a second verb in T would clash with it.
  size_t minLength;
  void (*run)(Session&, const CommandLine&);
};

// DCL lets every verb be shortened as long as it stays unique; these are the shortest
// forms VMS takes.
const VerbDef kVerbs[] = {
    {"COPY", 3, CopyCommand},     {"CREATE", 2, CreateCommand},
    {"DELETE", 3, DeleteCommand}, {"DIRECTORY", 3, DirectoryCommand},
    {"HELP", 1, HelpCommand},     {"KERMIT", 3, KermitCommand},
    {"LOGOUT", 2, LogoutCommand}, {"PURGE", 2, PurgeCommand},
    {"RENAME", 3, RenameCommand}, {"SET", 3, SetCommand},
    {"SHOW", 2, ShowCommand},     {"TYPE", 1, TypeCommand},
};

}  // namespace

std::string WithWord(std::string_view message, std::string_view word) {
  return std::string(message) + "\r\n \\" + std::string(word) + "\\";
}

void RunCommand(Session& session, std::string_view text) {
  CommandLine command;
  if (!ParseCommandLine(text, command)) {
    Fail(session, kUnbalanced);
    return;
  }
  if (command.verb.empty()) {
    // A line with qualifiers but no verb, such as /LOG, is answered with the first qualifier as
    // the unknown word.
    if (!command.qualifiers.empty())
      Fail(session, WithWord(kIvVerb, "/" + command.qualifiers.front().name));
    else
      EndCommand(session);  // an empty line
    return;
  }
  for (const VerbDef& verb : kVerbs) {
    if (Abbreviates(command.verb, verb.name, verb.minLength)) {
      // The command may still be going when this returns: TypeCommand, for one, leaves a
      // RunningCommand in the session that ends it later.
      verb.run(session, command);
      return;
    }
  }
  Fail(session, WithWord(kIvVerb, command.verb));
}

bool CheckCommand(Session& session, const CommandLine& command,
                  const std::vector<QualifierDef>& qualifiers, size_t minParams, size_t maxParams) {
  std::string bad;
  if (!CheckQualifiers(command, qualifiers, bad)) {
    Fail(session, WithWord(kIvQual, bad));
    return false;
  }
  if (command.params.size() < minParams) {
    Fail(session, kInsfPrm);
    return false;
  }
  if (command.params.size() > maxParams) {
    // Indexes count from zero, so params[maxParams] is the first one too many: with a limit of 1
    // and parameters A and B, B is named.
    Fail(session, WithWord(kMaxParm, command.params[maxParams]));
    return false;
  }
  return true;
}

bool LocateSpec(Session& session, std::string_view text, bool wildcards, Located& located) {
  std::string error;
  if (!ParseFileSpec(text, session.current, wildcards, located.spec, error)) {
    Fail(session, error);
    return false;
  }
  // Only the directory has to exist; whether a file matches is left to the caller.
  if (!FindDirectory(session.volume, located.spec.directory, located.diskDir)) {
    Fail(session, std::string(kDirSyntax) + "\r\n" + kDirNotFound);
    return false;
  }
  return true;
}

bool FitsQuota(const Session& session, uint64_t blocks) {
  // Adding nothing passes even when the volume is already over its quota.
  if (blocks == 0) return true;
  return BlocksUsed(session.volume.root) + blocks <= static_cast<uint64_t>(session.quotaBlocks);
}

std::string SearchFail(std::string_view facility, const FileSpec& spec, std::string_view reason) {
  std::string version;
  switch (spec.versionKind) {
    case VersionKind::All: version = "*"; break;
    case VersionKind::Exact: version = std::to_string(spec.version); break;
    case VersionKind::Relative: version = std::to_string(spec.version); break;
    // Without a version the text ends in a bare semicolon, as in A.TXT;
    case VersionKind::Unspecified: break;
  }
  return "%" + std::string(facility) + "-W-SEARCHFAIL, error searching for " +
         DirectoryText(spec.directory) + spec.name + "." + spec.type + ";" + version + "\r\n" +
         std::string(reason);
}

}  // namespace vmshost
