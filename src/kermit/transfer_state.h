// What a transfer shares with the command that runs it and with the screens that watch it:
// the counters, the file in hand, and whom to tell how each file ended.
#pragma once
#include <cstdint>

#include "common/pstr.h"
#include "kermit/packet.h"
#include "localfiles/file_ops.h"

// The counters of the command in progress, shown by ShowTransferStats (transfer_screen.h).
struct TransferCounts {
  int16_t toTransfer = 0;
  int16_t transferred = 0;
  int16_t failed = 0;
};

// What the transfers share with the commands that run them and with whoever watches them.
struct TransferState {
  TransferCounts counts;
  // Row 25 during a command (set by the command).
  ShortStr header;
  // The file being sent or received is open (in file).
  bool fileOpen = false;
  BufferedFile file;
  // The host file manager picked the name: the received file is named after the name asked
  // for, not after the host's file header.
  bool useRequestedName = false;
  // A wildcard receive appends the local names of the received files to NameList.
  bool recordReceivedNames = false;
  // The file in hand: its local name, the file bytes moved so far, and its size (-1 while
  // not known: ours when sending, the partner's attribute packet when receiving).
  ShortStr fileName;
  uint64_t bytes = 0;
  int64_t fileSize = -1;
  // The command transfers text (the attribute packet says so); set by StartHostKermit.
  bool text = false;
  // Why our side gave up the file being received (it could not be made, written or closed),
  // empty when it did not: the partner gets it in an error packet, so that it stops
  // sending, and the screen shows it where Kermit errors stand.
  ShortStr failure;
  // Nobody watches the transfer screen (scripted transfers): a pause that only holds a
  // screen for the eye is not made.
  bool unattended = false;
  // Told of every file a transaction ended (and of a request that brought no file), with
  // the local name (or the name asked for), the bytes moved and the status; scripted
  // transfers print it. May be left unset.
  void (*fileResultReport)(const ShortStr& name, uint64_t bytes, KermitStatus status) = nullptr;
  // Told of every update of the progress row, and of the last one of a file (done); may be
  // left unset.
  void (*progressReport)(const ShortStr& text, bool done) = nullptr;
};
extern TransferState transferState;
// Every field back to its start value (a fresh program; tests).
void ResetTransferState();
// Tells fileResultReport, when there is one, how a file ended.
void ReportFileResult(const ShortStr& name, uint64_t bytes, KermitStatus status);
