// Before every transfer command: the counters and the transfer screen, and on a VAX host
// the host's Kermit started in server mode by typing its commands, as a user would.
#pragma once
#include "common/pstr.h"
#include "kermit/packet.h"

// A command's file type, as the host's SET FILE TYPE takes it.
constexpr const char* kFileTypeBinary = "BINARY";
constexpr const char* kFileTypeAscii = "ASCII";

constexpr uint8_t kHostVax = 0;
constexpr uint8_t kHostOther = 1;  // "muut": the user has started a Kermit server

// The word the host's SET PARITY gets for a parity letter.
const char* HostParityWord(uint8_t parity);
// status: kOk, go on with the transfer; kNotStarted after ALT-X during the start-up.
void StartHostKermit(const ShortStr& fileType, KermitStatus& status);
