// The Kermit transactions: sending one file, receiving from the host's server what one
// request names, and the server's Finish. We always start the transaction; the host side
// is a Kermit server.
#pragma once
#include <cstdint>

#include "common/pstr.h"
#include "kermit/packet.h"

struct BufferedFile;

// The counters of the command in progress, shown by ShowTransferStats.
struct TransferCounts {
  int16_t toTransfer = 0;
  int16_t transferred = 0;
  int16_t failed = 0;
};
extern TransferCounts transferCounts;

// Row 25 during a command (set by the command).
extern ShortStr transferHeader;
// The file being sent or received is open (in transferFile).
extern bool transferFileOpen;
extern BufferedFile transferFile;
// The host file manager picked the name: the received file is named after the name asked
// for, not after the host's file header.
extern bool useRequestedName;
// A wildcard receive appends the local names of the received files to NameList.
extern bool recordReceivedNames;

// The file in hand: its local name and the file bytes moved so far.
extern ShortStr transferFileName;
extern uint64_t transferBytes;
// The command transfers text (the attribute packet says so); set by StartHostKermit.
extern bool transferText;
// Why our side gave up the file being received (it could not be made, written or closed),
// empty when it did not: the partner gets it in an error packet, so that it stops
// sending, and the screen shows it where Kermit errors stand.
extern ShortStr transferFailure;
// Told of every file a transaction ended (and of a request that brought no file), with
// the local name (or the name asked for), the bytes moved and the status; scripted
// transfers print it. May be left unset.
extern void (*fileResultReport)(const ShortStr& name, uint64_t bytes, KermitStatus status);

// A packet is sent at most this many times; the receiving side gives up after as many
// passes without an accepted packet.
constexpr int kKermitMaxTries = 10;
// The 104th file a receive records in NameList ends the transaction.
constexpr int kRecordedNamesLimit = 104;

// Clears the screen and writes the counters line, the header on row 25 and puts the
// cursor at the start of the packet trail (row 7).
void ShowTransferStats();
// The counters line alone (row 1), the cursor left where it was.
void DrawTransferCounts();

// One exchange of the sending side: the packet of type state, then its answer.
void SendStep(char& state, int16_t& tries, int16_t& seq, KermitStatus& status,
              const KermitData& data);
// The sending state of the attribute packet (its type is "A", the abort state's letter).
constexpr char kSendAttributes = 'T';
// Sends the open file under remoteName as a transaction of its own. status: kOk sent,
// kAborted, kAltX or kLineLost.
void SendOneFile(BufferedFile& file, const ShortStr& remoteName, KermitStatus& status);
// Acknowledges the expected packet (with our Send-Init for an "S").
void AckPacket(char type, int16_t& tries, int16_t& oldTries, int16_t& seq);
// A packet that repeats the previous one is acknowledged again (at most 11 times).
void AckPrevious(char& state, char type, int16_t& oldTries, int16_t& tries, int16_t seq,
                 int16_t rseq);
// Asks the server for remoteName and receives what it sends; startState "I" for the first
// request of a command, "R" for the others. status: kOk, kAborted, kAltX, kLineLost, or
// what ended an "I" exchange (kTimeOut for no answer).
void ReceiveFromServer(char startState, const ShortStr& remoteName,
                       const ShortStr& localTemplate, KermitStatus& status);
// The start state of a receive that sends no request: the sender (a peer started on the
// line to send) begins with its Send-Init.
constexpr char kAwaitSendInit = 'W';
// Receives what a sender sends of its own accord: ReceiveFromServer from kAwaitSendInit.
void ReceiveFromSender(const ShortStr& localTemplate, KermitStatus& status);
// The generic Finish command. status: kOk acknowledged, kAborted not, kAltX or kLineLost.
void FinishServer(KermitStatus& status);

// Nobody watches the transfer screen (scripted transfers): a pause that only holds a
// screen for the eye is not made.
extern bool unattendedTransfers;

// Waits ms milliseconds with the screen shown (the waits before a Finish and between
// requests that a server needs).
void KermitPause(int ms);

// The local name for a name from the host's file header: the last part of it, with no
// drive, directory or device, through the receive template; never a path the header chose.
void ReceivedFileName(const ShortStr& headerName, const ShortStr& localTemplate,
                      ShortStr& localName);
