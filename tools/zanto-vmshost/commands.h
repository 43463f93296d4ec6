// The DCL verbs of this host and the helpers their commands share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dcl_parse.h"
#include "session.h"

namespace vmshost {

// Parses and runs one typed command line.
void RunCommand(Session& session, std::string_view text);

// The verbs, each in a file of its own.
void DirectoryCommand(Session& session, const CommandLine& command);
void ShowCommand(Session& session, const CommandLine& command);
void SetCommand(Session& session, const CommandLine& command);
void RenameCommand(Session& session, const CommandLine& command);
void TypeCommand(Session& session, const CommandLine& command);
void DeleteCommand(Session& session, const CommandLine& command);
void PurgeCommand(Session& session, const CommandLine& command);
void CopyCommand(Session& session, const CommandLine& command);
void CreateCommand(Session& session, const CommandLine& command);
void KermitCommand(Session& session, const CommandLine& command);
void LogoutCommand(Session& session, const CommandLine& command);
void HelpCommand(Session& session, const CommandLine& command);

// "MESSAGE" + CR LF + " \WORD\", as DCL names what it did not understand.
std::string WithWord(std::string_view message, std::string_view word);

// Checks the qualifiers and the number of parameters; on a fault prints it, ends the
// command and returns false.
bool CheckCommand(Session& session, const CommandLine& command,
                  const std::vector<QualifierDef>& qualifiers, size_t minParams, size_t maxParams);

// A file specification of a parameter, resolved against the current directory, with the
// folder it is in. On a fault prints it (for `facility`), ends the command and returns false.
struct Located {
  FileSpec spec;
  std::string diskDir;
};
bool LocateSpec(Session& session, std::string_view text, bool wildcards, Located& located);

// Whether `blocks` more fit into the user's disk quota beside what the volume holds now.
bool FitsQuota(const Session& session, uint64_t blocks);

// "%FAC-W-SEARCHFAIL, error searching for SPEC" + "-RMS-E-FNF, file not found".
std::string SearchFail(std::string_view facility, const FileSpec& spec, std::string_view reason);

}  // namespace vmshost
