// The Kermit transactions: sending one file, receiving from the host's server what one
// request names, and the server's Finish. We always start the transaction; the host side
// is a Kermit server.
#pragma once
#include <cstdint>

#include "common/pstr.h"
#include "kermit/packet.h"
#include "kermit/transfer_state.h"
#include "localfiles/file_ops.h"

// The states of a transaction. On the sending side a state's letter is the type of the
// packet it sends; receiving, "F" and "D" wait for the file header and the data.
enum class KermitState : char {
  kSendInit = 'S',
  kFileHeader = 'F',
  kAttributes = 'T',  // the attribute packet (its type is "A", the abort state's letter)
  kData = 'D',
  kEndOfFile = 'Z',
  kBreak = 'B',
  kComplete = 'C',
  kAbort = 'A',
  kInitialize = 'I',     // receiving: our Send-Init parameters go to the server first
  kRequest = 'R',        // receiving: the request that names the wanted file
  kAwaitSendInit = 'W',  // receiving from a sender that starts of its own accord
  kGeneric = 'G',        // a generic server command (the Finish)
  kGenericDone = 'y',    // the generic command was acknowledged
};

// One transaction in hand, passed by reference to each of its steps.
struct KermitTransaction {
  KermitState state;
  int16_t seq = 0;       // the sequence number, 0..63
  int16_t tries = 0;     // sends of the packet in hand; receiving, passes without one taken
  int16_t oldTries = 0;  // receiving: acknowledgements of the previous packet sent again
  KermitStatus status = KermitStatus::kOk;
  // --- What the fast mode adds ---
  KermitData answer;          // the data of the last acknowledgement (a refusal of our attributes)
  bool refused = false;       // the partner refused the file on its attributes
  int64_t receivedDate = -1;  // the date the partner's attribute packet gave the file received
  // Receiving with a window: the packets that came after a missing one wait (held) until it
  // comes; a missing one is NAKed once (naked) until it comes; timeOuts counts the time-outs
  // in a row, with nothing heard between them.
  bool held[64] = {};
  bool naked[64] = {};
  int timeOuts = 0;

  explicit KermitTransaction(KermitState start) : state(start) {}
};

// A packet is sent at most this many times; the receiving side gives up after as many
// passes without an accepted packet.
constexpr int kKermitMaxTries = 10;
// The 104th file a receive records in NameList ends the transaction.
constexpr int kRecordedNamesLimit = 104;

// One exchange of the sending side: the packet of t's state, then its answer.
void SendStep(KermitTransaction& t, const KermitData& data);
// Sends the open file under remoteName as a transaction of its own. status: kOk sent,
// kAborted, kAltX or kLineLost.
void SendOneFile(BufferedFile& file, const ShortStr& remoteName, KermitStatus& status);
// Acknowledges the expected packet (with our Send-Init for an "S").
void AckPacket(KermitTransaction& t, char type);
// A packet that repeats the previous one (number rseq) is acknowledged again (at most 11
// times).
void AckPrevious(KermitTransaction& t, char type, int16_t rseq);
// Asks the server for remoteName and receives what it sends; startState kInitialize for
// the first request of a command, kRequest for the others. status: kOk, kAborted, kAltX,
// kLineLost, or what ended a kInitialize exchange (kTimeOut for no answer).
void ReceiveFromServer(KermitState startState, const ShortStr& remoteName,
                       const ShortStr& localTemplate, KermitStatus& status);
// Receives what a sender (a peer started on the line to send) sends of its own accord: its
// Send-Init comes first, no request goes.
void ReceiveFromSender(const ShortStr& localTemplate, KermitStatus& status);
// The generic Finish command. status: kOk acknowledged, kAborted not, kAltX or kLineLost.
void FinishServer(KermitStatus& status);

// Waits ms milliseconds with the screen shown (the waits before a Finish and between
// requests that a server needs).
void KermitPause(int ms);

// The local name for a name from the host's file header: the last part of it, with no
// drive, directory or device, through the receive template; never a path the header chose.
void ReceivedFileName(const ShortStr& headerName, const ShortStr& localTemplate,
                      ShortStr& localName);
