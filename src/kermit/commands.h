// The Kermit commands that the main menu ("3" to "6") and terminal mode start: where the
// names come from (the file list screen, typed, or a file of names), one transaction or
// request per file, the counters, NameList bookkeeping and the final message.
#pragma once
#include <cstdint>

#include "common/pstr.h"
#include "kermit/host_kermit.h"
#include "kermit/packet.h"

// Sends local files. An empty name asks for them; a given name is the local mask, sent
// under the host template "*.*" without questions.
void SendFiles(const ShortStr& fileType, const ShortStr& name);
// How a receive command asks for the host's names: the host file manager's AskHostName
// (hostfiles/host_file_manager.h), which stands above Kermit and so is given by the caller.
using HostNamePicker = void (*)(ShortStr& name, const ShortStr& prompt, char caller,
                                uint8_t hostType, uint16_t mode);
// Fetches host files. An empty name asks for them through pickHostNames; with a given name
// the command fetches lastGetName without questions.
void GetFiles(const ShortStr& fileType, const ShortStr& name, HostNamePicker pickHostNames);
// The commands once their names are known: from the host's start-up through every name
// (NameList, the file of names, or the one name or mask) to the final message. Scripted
// transfers call them directly.
void RunSendFiles(const ShortStr& fileType, ShortStr name, ShortStr templ);
// The receive screen and whether received names are recorded, before RunGetFiles.
void BeginGetFiles(const ShortStr& name);
void RunGetFiles(const ShortStr& fileType, ShortStr name, ShortStr templ);
// Receives what a peer on the line sends of its own accord (a Kermit started there to
// send), each file named through templ.
void RunReceiveFiles(const ShortStr& fileType, const ShortStr& templ);

// The texts of the commands.
extern const char* const kSendingFile;
extern const char* const kRemoteName;
extern const char* const kGettingFile;

// The bookkeeping after one file: the file closed, the failure notice, NameList.
void FinishFile(KermitStatus status, bool listMode);
// The end of a command: the server finished on a VAX host, the beeps and the message.
void EndTransfer(const ShortStr& message);

// The file of names, open only while nameSource is 2: a name and optionally a template a
// line, up to the first empty line.
void OpenNameFile(const ShortStr& fileName, ShortStr& name, ShortStr& templ, bool& failed);
void NextNameFromFile(ShortStr& name, ShortStr& templ, bool& done);
void CloseNameFile();
