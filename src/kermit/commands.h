// The Kermit commands of the main menu ("3" to "6") and of terminal mode: where the names
// come from (the file list screen, typed, or a file of names), one transaction or request
// per file, the counters, NameList bookkeeping and the final message.
#pragma once
#include "common/pstr.h"
#include "kermit/packet.h"

constexpr const char* kFileTypeBinary = "BINARY";
constexpr const char* kFileTypeAscii = "ASCII";

// The main menu's "3" to "6": the transfer conversion (none for binary, PC to host for
// sending text, host to PC for receiving it), the command, then terminal mode unless the
// command ended with ALT-X.
void MenuSendBinary();
void MenuSendText();
void MenuGetBinary();
void MenuGetText();

// Terminal mode's ALT-Y: the host's Kermit server is asked to finish; lastKey is then 0,
// or ALT-X when that ended it.
void FinishFromTerminal();
// Terminal mode's ALT-V: asks for the name (the last one offered) on row 25 and sends the
// file or files as text (SendFromTerminal); the terminal screen comes back unless ALT-X.
void AskAndSendFromTerminal();
// The send of ALT-V once the name is known: PC-to-host conversion for the transfer and
// host-to-PC again after it, NameList neither used nor changed.
void SendFromTerminal(const ShortStr& name);

// Sends local files. An empty name asks for them; a given name is the local mask, sent
// under the host template "*.*" without questions.
void SendFiles(const ShortStr& fileType, const ShortStr& name);
// Fetches host files. An empty name asks for them; with a given name the command fetches
// lastGetName without questions.
void GetFiles(const ShortStr& fileType, const ShortStr& name);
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
