#include "kermit/transfer.h"

#include <chrono>
#include <thread>

#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "kermit/attributes.h"
#include "kermit/progress.h"
#include "kermit/transfer_screen.h"
#include "localfiles/dosfs/dosfs.h"
#include "localfiles/file_ops.h"
#include "localfiles/name_list.h"
#include "localfiles/names.h"
#include "platform/frontend.h"
#include "platform/keys.h"
#include "serial/serial.h"

// The states read as the protocol's letters do.
using enum KermitState;

namespace {

int16_t NextSeq(int16_t seq) { return int16_t((seq + 1) % 64); }

// Where the sending side goes once its packet is acknowledged.
KermitState NextSendState(KermitState state) {
  switch (state) {
    case kSendInit: return kFileHeader;
    case kFileHeader: return kermitParams.attributes ? kAttributes : kData;
    case kAttributes: return kData;
    case kData: return kEndOfFile;
    case kEndOfFile: return kBreak;
    case kBreak: return kComplete;
    case kInitialize: return kRequest;
    case kGeneric: return kGenericDone;
    default: return state;
  }
}

// ALT-X leaves the partner in the middle of a transaction; an error packet tells it to
// give the transaction up, so that a server is ready for the next command (the Finish).
void CancelWithPartner(int16_t seq) { SendPacket('E', seq, KermitData("Keskeytetty")); }

// A file name travels in a data field like file bytes do, prefixes and all: a "#" or a
// control character in it must not turn into something else at the other end.
KermitData EncodedName(const ShortStr& name) {
  KermitData field;
  for (int i = 1; i <= name.size() && field.size() < kKermitMaxPacket - 3 - 3 - 2; i++)
    EncodeFileByte(name[i], field);
  return field;
}

ShortStr DecodedName(const KermitData& field) {
  uint8_t identity[256];
  for (int i = 0; i < 256; i++) identity[i] = uint8_t(i);
  std::string bytes;
  DecodeDataBytes(field, identity, bytes);
  return ShortStr(bytes);
}

// The acknowledgement of the partner's Send-Init carries our answer to it.
void OurSendInitIf(bool wanted, KermitData& data) {
  data.clear();
  if (wanted) {
    ShortStr ours;
    MakeSendInitAnswer(ours);
    data = KermitData(ours);
  }
}

// A window or long packets were agreed: after a transaction more of it may still be on
// its way, data packets that read as damaged once the check is back to one character.
bool RestMayFollow() { return kermitParams.window > 1 || kermitParams.longPackets; }

// The packet type of a sending state.
char PacketTypeOf(KermitState state) { return state == kAttributes ? 'A' : char(state); }

}  // namespace

void KermitPause(int ms) {
  if (frontend) frontend->Present(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SendStep(KermitTransaction& t, const KermitData& data) {
  if (t.tries >= kKermitMaxTries) {
    t.state = kAbort;
    return;
  }
  t.tries++;
  SendPacket(PacketTypeOf(t.state), t.seq, data);
  char rtype;
  int16_t rseq = 0;
  static KermitData rdata;
  ReceivePacket(rtype, rseq, rdata, t.status);
  // After a window, the answers to packets sent more than once may still come: they are
  // read past, not taken as a reason to send this one again. So is the rest of a window
  // that ALT-X cut short, when it comes ahead of the answer to the Finish: its data
  // packets read as damaged once the check is back to one character. The server takes
  // the first Finish that reaches it and leaves; one sent again would find nobody.
  auto oldAnswer = [&] {
    return t.status == KermitStatus::kOk && kermitParams.window > 1 &&
           (rtype == 'Y' || rtype == 'N') && rseq != t.seq && rseq != NextSeq(t.seq);
  };
  auto restOfWindow = [&] {
    return RestMayFollow() && t.state == kGeneric &&
           (t.status == KermitStatus::kBadCheck || (t.status == KermitStatus::kOk && rtype == 'D'));
  };
  while (oldAnswer() || restOfWindow()) ReceivePacket(rtype, rseq, rdata, t.status);
  if (t.status != KermitStatus::kOk) return;  // the next call sends the same packet again
  switch (rtype) {
    case 'N':
      // A NAK for the next packet means ours arrived.
      if (t.state != kSendInit && rseq == NextSeq(t.seq)) {
        rtype = 'Y';
        rseq = t.seq;
      }
      break;
    case 'Y':
      if (t.state == kSendInit || t.state == kInitialize) {
        ParseSendInit(rdata.Short());
        SettleSendParams();
        // The agreed check starts with the file header; a server's Initialize agrees
        // only what its own Send-Init will agree again.
        if (t.state == kSendInit && rseq == t.seq) StartAgreedBlockCheck();
      }
      t.answer = rdata;
      break;
    case 'E':
      ShowKermitError(rdata.Short());
      t.state = kAbort;
      break;
    case 'S':
      // The partner started a Send-Init of its own: ours again, from sequence 0.
      t.state = kSendInit;
      t.seq = 0;
      break;
    default: t.state = kAbort; break;
  }
  if (rtype == 'Y' && rseq == t.seq) {
    t.tries = 0;
    t.seq = NextSeq(t.seq);
    const KermitState next = NextSendState(t.state);
    if (t.state == kInitialize) t.seq = 0;
    t.state = next;
  }
}

namespace {

// The data packets of a file with a window of more than one packet: new packets go while
// the window has room; an acknowledgement marks its packet and the window slides past the
// oldest acknowledged ones; a NAK or the time-out sends the one packet again (a NAK beyond
// the window, or the time-out, the oldest). Ends in kEndOfFile (seq after the last packet)
// once every packet is acknowledged, kAbort on too many tries or a read error.
void SendWindow(KermitTransaction& t, BufferedFile& file, bool& readFailed) {
  // One packet of the window: its data, how often it went, whether it is acknowledged.
  struct Slot {
    KermitData data;
    int16_t tries = 0;
    bool acknowledged = false;
  };
  static Slot slots[64];  // by sequence number; each is set as its packet is made
  const int window = kermitParams.window;
  int16_t bottom = t.seq, next = t.seq;
  int16_t nudged = -1;  // the oldest packet last sent again for a full window
  bool fileDone = false;
  auto inFlight = [&] { return (next - bottom + 64) % 64; };
  auto sendAgain = [&](int16_t n) {
    Slot& slot = slots[n];
    if (slot.tries >= kKermitMaxTries) {
      t.state = kAbort;
      return;
    }
    slot.tries++;
    SendPacket('D', n, slot.data);
  };
  static KermitData rdata;
  for (;;) {
    while (!fileDone && inFlight() < window) {
      Slot& slot = slots[next];
      FillDataField(file, slot.data, readFailed);
      if (readFailed) {
        t.state = kAbort;
        return;
      }
      if (slot.data.empty()) {
        fileDone = true;
        break;
      }
      slot.tries = 1;
      slot.acknowledged = false;
      SendPacket('D', next, slot.data);
      next = NextSeq(next);
    }
    ShowTransferProgress(false);
    if (inFlight() == 0) {
      t.seq = next;
      t.state = kEndOfFile;
      return;
    }
    char rtype;
    int16_t rseq = 0;
    ReceivePacket(rtype, rseq, rdata, t.status);
    if (t.status == KermitStatus::kAltX || t.status == KermitStatus::kLineLost) {
      t.seq = bottom;
      return;
    }
    if (t.status != KermitStatus::kOk) {
      // A damaged answer is left to the partner's NAK; silence sends the oldest again.
      if (t.status == KermitStatus::kTimeOut) sendAgain(bottom);
      t.status = KermitStatus::kOk;
    } else {
      const bool inWindow = (rseq - bottom + 64) % 64 < inFlight();
      switch (rtype) {
        case 'Y':
          if (inWindow) slots[rseq].acknowledged = true;
          while (inFlight() > 0 && slots[bottom].acknowledged) bottom = NextSeq(bottom);
          // A window that can take nothing more (it is full, or the file is all sent)
          // whose oldest packet waits while later ones are acknowledged: its
          // acknowledgement, or the packet, was lost. It goes again at once, not after
          // the time-out.
          if ((rseq - bottom + 64) % 64 < inFlight() && (inFlight() == window || fileDone) &&
              nudged != bottom) {
            nudged = bottom;
            sendAgain(bottom);
          }
          break;
        case 'N':
          // A NAK beyond the window is no acknowledgement of what is in it.
          if (inWindow) {
            sendAgain(rseq);
          } else if (rseq == next) {
            sendAgain(bottom);
          }
          break;
        case 'E':
          ShowKermitError(rdata.Short());
          t.state = kAbort;
          break;
        default: t.state = kAbort; break;
      }
    }
    if (t.state == kAbort) {
      t.seq = bottom;
      return;
    }
  }
}

// Our attribute packet for the file being sent.
void FileAttributesOf(BufferedFile& file, KermitData& data) {
  uint32_t packed = 0;
  const bool dated = DosGetFileTime(file.handle, packed) == kDosOk;
  MakeAttributes(file.size, dated ? UnpackDosTime(packed) : -1, transferState.text, data);
}

void SendTransaction(KermitTransaction& t, BufferedFile& file, const ShortStr& remoteName) {
  SerialFlushInput();
  BeginTransaction();
  BeginFillData();
  static KermitData buffer;
  KermitData header, attributes;
  ShortStr sendInit;
  bool readFailed = false;
  for (;;) {
    const KermitState before = t.state;
    switch (t.state) {
      case kSendInit:
        MakeSendInit(sendInit);
        SendStep(t, KermitData(sendInit));
        break;
      case kFileHeader:
        // Encoded only now: the partner's quote is known once the Send-Init is acknowledged.
        header = EncodedName(remoteName);
        SendStep(t, header);
        break;
      case kAttributes:
        FileAttributesOf(file, attributes);
        SendStep(t, attributes);
        if (t.state == kData && t.answer.size() > 0 && t.answer[1] == 'N') {
          // Refused: no data, and an end of file that tells the partner to discard it.
          t.refused = true;
          t.state = kEndOfFile;
        }
        break;
      case kData:
        if (kermitParams.window > 1) {
          SendWindow(t, file, readFailed);
          t.tries = 0;
        } else {
          SendStep(t, buffer);
          ShowTransferProgress(false);
          if (t.status == KermitStatus::kOk && t.state == kEndOfFile) {
            FillDataField(file, buffer, readFailed);
            if (!buffer.empty()) t.state = kData;
          }
        }
        break;
      case kEndOfFile: SendStep(t, KermitData(t.refused ? "D" : "")); break;
      case kBreak: SendStep(t, KermitData()); break;
      case kAbort: t.status = KermitStatus::kAborted; return;
      default:
        if (t.refused) t.status = KermitStatus::kAborted;
        return;
    }
    // Into the data packets one at a time: the first is filled here.
    if (t.state == kData && before != kData && kermitParams.window <= 1 &&
        t.status == KermitStatus::kOk) {
      FillDataField(file, buffer, readFailed);
      if (buffer.empty()) t.state = kEndOfFile;
    }
    // A file that cannot be read to its end must not be reported as sent.
    if (readFailed) t.state = kAbort;
    if (t.status == KermitStatus::kAltX) {
      CancelWithPartner(t.seq);
      return;
    }
    if (t.status == KermitStatus::kLineLost) return;
  }
}

}  // namespace

void SendOneFile(BufferedFile& file, const ShortStr& remoteName, KermitStatus& status) {
  transferState.bytes = 0;
  BeginTransferProgress(int64_t(file.size));
  KermitTransaction t(kSendInit);
  SendTransaction(t, file, remoteName);
  status = t.status;
  if (status == KermitStatus::kOk) ShowTransferProgress(true);
  ReportFileResult(transferState.fileName, transferState.bytes, status);
}

void AckPacket(KermitTransaction& t, char type) {
  KermitData data;
  OurSendInitIf(type == 'S', data);
  SendPacket('Y', t.seq, data);
  // The agreed check starts with the packet after this acknowledgement.
  if (type == 'S') StartAgreedBlockCheck();
  t.oldTries = t.tries;
  t.tries = 0;
  t.seq = NextSeq(t.seq);
}

void AckPrevious(KermitTransaction& t, char type, int16_t rseq) {
  if (t.oldTries > kKermitMaxTries) {
    t.state = kAbort;
    return;
  }
  t.oldTries++;
  if (rseq == (t.seq + 63) % 64) {
    KermitData data;
    OurSendInitIf(type == 'S', data);
    // The partner that repeats its Send-Init reads the answer with the first check.
    const uint8_t check = kermitParams.blockCheck;
    if (type == 'S') kermitParams.blockCheck = 1;
    SendPacket('Y', rseq, data);
    kermitParams.blockCheck = check;
    t.tries = 0;
  } else {
    t.state = kAbort;
  }
}

void ReceivedFileName(const ShortStr& headerName, const ShortStr& localTemplate,
                      ShortStr& localName) {
  // Only what follows the last separator of any system counts; leading dots go too, so
  // that neither ".." nor a hidden name comes out of it.
  std::string_view v = headerName.view();
  size_t cut = v.find_last_of("/\\:]>");
  if (cut != std::string_view::npos) v.remove_prefix(cut + 1);
  while (!v.empty() && v.front() == '.') v.remove_prefix(1);
  // What no DOS name can hold ("[", a blank, control characters ...) becomes "_"; the
  // template's rules below take care of the cut characters, wildcards and separators.
  std::string name;
  for (char c : v) {
    const uint8_t b = uint8_t(c);
    const bool maskTakes = std::string_view("?*.;:,\\/").find(c) != std::string_view::npos ||
                           savedState.cutCharacters.view().find(c) != std::string_view::npos;
    name += DosNameCharacter(b) || maskTakes ? c : '_';
  }
  if (name.empty()) name = "NIMETON";
  ApplyMask(ShortStr(name), localTemplate, 8, 3, localName);
  // "X." is how a mask writes a name without extension; DOS takes it as "X", and so do we.
  if (localName.size() > 1 && localName[localName.size()] == '.' &&
      localName[localName.size() - 1] != '.')
    localName.len = uint8_t(localName.size() - 1);
}

namespace {

// A short text of the DOS error behind a failed file operation.
std::string DosErrorText(uint16_t error) {
  switch (error) {
    case kShortWriteError: return "levy on t\x84ynn\x84";
    case kDosPathNotFound: return "hakemistoa ei l\x94ydy";
    case kDosTooManyOpenFiles: return "liian monta avointa tiedostoa";
    case kDosAccessDenied: return "p\x84\x84sy kielletty";
    case kDosWriteFault: return "kirjoitusvirhe";
    default: return "virhe";
  }
}

void FailLocally(KermitTransaction& t, const ShortStr& localName, const char* what) {
  t.state = kAbort;
  std::string text = localName.str() + ": " + what;
  if (lastIOError != 0)
    text += ", " + DosErrorText(lastIOError) + " (IO-virhe " + std::to_string(lastIOError) + ")";
  transferState.failure = ShortStr(text);
  ShowKermitError(transferState.failure);
}

// The file header of the next file: the local file is made and acknowledged.
void FileHeader(KermitTransaction& t, const ShortStr& headerName, const ShortStr& localTemplate) {
  ShowTransferStats();
  WriteTextAt(1, 6, uiAttributes.attrBright, headerName, 0);
  ShortStr localName;
  ReceivedFileName(headerName, localTemplate, localName);
  WriteTextAt(40, 6, uiAttributes.attrBright, localName, 0);
  bool failed = false;
  lastIOError = 0;
  OpenBufferedWrite(transferState.file, localName, failed);
  if (failed) {
    FailLocally(t, localName, "ei voitu luoda");
    return;
  }
  transferState.fileOpen = true;
  transferState.fileName = localName;
  transferState.bytes = 0;
  t.receivedDate = -1;
  BeginTransferProgress(-1);
  if (transferState.recordReceivedNames) StageNextName(localName);
  AckPacket(t, 'F');
  t.state = kData;
}

// How far n lies past the next expected seq, mod 64.
int Ahead(int16_t n, int16_t seq) { return (n - seq + 64) % 64; }

void FileStep(KermitTransaction& t, char rtype, int16_t rseq, const KermitData& rdata,
              const ShortStr& localTemplate) {
  switch (rtype) {
    case 'S':
    case 'Z': AckPrevious(t, rtype, rseq); break;
    case 'F':
      if (rseq != t.seq) {
        t.state = kAbort;
      } else {
        FileHeader(t, rdata.Short(), localTemplate);
      }
      break;
    case 'B':
      if (rseq != t.seq) {
        t.state = kAbort;
      } else {
        SendPacket('Y', t.seq, KermitData());
        t.state = kComplete;
      }
      break;
    case 'D': {
      // A late copy of a data packet from the window that ended with the file (the partner
      // sent it again before our acknowledgement reached it) is nothing new: it is not
      // answered, as the partner has had every acknowledgement it needs.
      const int behind = Ahead(t.seq, rseq);
      if (kermitParams.window <= 1 || behind == 0 || behind > kermitParams.window + 1)
        t.state = kAbort;
      break;
    }
    case 'E': break;
    default: t.state = kAbort; break;
  }
}

// The received file gets the date the partner announced for it.
void DateReceivedFile(const KermitTransaction& t) {
  if (t.receivedDate < 0) return;
  int handle = -1;
  if (DosOpen(transferState.fileName, kDosReadOnly, handle) != kDosOk) return;
  DosSetFileTime(handle, PackDosTime(t.receivedDate));
  DosClose(handle);
}

// The packets a receiving window holds until the missing one before them comes, by
// sequence number (the transaction's held flags say which are there).
KermitData heldPackets[64];

// A NAK for n, unless it has come or has had its NAK.
void NakMissing(KermitTransaction& t, int16_t n) {
  if (t.held[n] || t.naked[n]) return;
  t.naked[n] = true;
  SendPacket('N', n, KermitData());
}

void WriteData(KermitTransaction& t, const KermitData& data) {
  bool failed = false;
  lastIOError = 0;
  DecodeDataField(data, transferState.file, failed);
  // What could not be written must not count as received.
  if (failed) FailLocally(t, transferState.fileName, "kirjoitus ei onnistunut");
  ShowTransferProgress(false);
}

// A data packet with a window of more than one: t.seq is the next expected. Those after a
// missing one wait (acknowledged as they come, the missing ones NAKed once) until it comes.
void WindowData(KermitTransaction& t, int16_t rseq, const KermitData& rdata) {
  const int window = kermitParams.window;
  const int ahead = Ahead(rseq, t.seq);
  if (ahead == 0) {
    t.naked[t.seq] = false;
    AckPacket(t, 'D');
    WriteData(t, rdata);
    while (t.state != kAbort && t.held[t.seq]) {
      t.held[t.seq] = false;
      t.naked[t.seq] = false;
      WriteData(t, heldPackets[t.seq]);
      t.seq = NextSeq(t.seq);
    }
  } else if (ahead < window) {
    if (!t.held[rseq]) {
      heldPackets[rseq] = rdata;
      t.held[rseq] = true;
    }
    SendPacket('Y', rseq, KermitData());
    for (int k = 0; k + 1 < ahead; k++) NakMissing(t, int16_t((t.seq + k) % 64));
    t.tries = 0;
  } else if (ahead >= 64 - window) {
    // Already written: our acknowledgement was lost. The sender's window starts at this
    // packet; the acknowledgements it lacks of the later ones in it go again too, or each
    // would cost a time-out of its own.
    if (t.oldTries > kKermitMaxTries) {
      t.state = kAbort;
      return;
    }
    t.oldTries++;
    SendPacket('Y', rseq, KermitData());
    for (int16_t n = NextSeq(rseq); Ahead(n, rseq) < window; n = NextSeq(n))
      if (Ahead(n, t.seq) >= 64 - window || t.held[n]) SendPacket('Y', n, KermitData());
    t.tries = 0;
  }
  // Anything else is far outside the window: not ours to answer.
}

// A window that got no good packet (t.status): t.seq is the next expected, rseq the number
// of a damaged packet (-1: not to be trusted). Only a damaged packet whose number can be
// trusted, and that is still missing, is NAKed; any other loss shows as a gap once later
// packets come. A silence is first left to the sender, which sends its oldest packet
// again on its own time-out: a NAK for the same packet at the same moment would cross it
// and, behind the acknowledgement, reach the sender as one out of its window. A silence
// that lasts a second time-out gets the NAK for the next expected.
void WindowMissed(KermitTransaction& t, int16_t rseq) {
  if (t.status == KermitStatus::kBadCheck && rseq >= 0 && Ahead(rseq, t.seq) < kermitParams.window)
    NakMissing(t, rseq);
  if (t.status == KermitStatus::kTimeOut && t.timeOuts >= 2) SendPacket('N', t.seq, KermitData());
}

void DataStep(KermitTransaction& t, char rtype, int16_t rseq, const KermitData& rdata) {
  bool failed = false;
  switch (rtype) {
    case 'D':
      if (kermitParams.window > 1) {
        WindowData(t, rseq, rdata);
      } else if (rseq == t.seq) {
        // Acknowledged first: the server prepares its next packet while we write.
        AckPacket(t, 'D');
        WriteData(t, rdata);
      } else {
        AckPrevious(t, rtype, rseq);
      }
      break;
    case 'A':
      // The file's attributes: taken, and the file accepted.
      if (rseq == t.seq) {
        FileAttributes attributes;
        ParseAttributes(rdata, attributes);
        SetTransferSize(attributes.size);
        t.receivedDate = attributes.unixTime;
        AckPacket(t, 'A');
      } else {
        AckPrevious(t, rtype, rseq);
      }
      break;
    case 'F': AckPrevious(t, rtype, rseq); break;
    case 'Z':
      if (rseq != t.seq) {
        t.state = kAbort;
        break;
      }
      SendPacket('Y', t.seq, KermitData());
      t.seq = NextSeq(t.seq);
      lastIOError = 0;
      CloseBufferedWrite(transferState.file, failed);
      transferState.fileOpen = false;
      if (!failed) {
        DateReceivedFile(t);
        ShowTransferProgress(true);
        ReportFileResult(transferState.fileName, transferState.bytes, KermitStatus::kOk);
      }
      if (failed) {
        FailLocally(t, transferState.fileName, "kirjoitus ei onnistunut");
      } else if (transferState.recordReceivedNames) {
        transferState.counts.transferred++;
        CommitStagedName();
        t.state = NameListUsed() >= kRecordedNamesLimit ? kAbort : kFileHeader;
      } else {
        t.state = kFileHeader;
      }
      break;
    case 'E': break;
    default: t.state = kAbort; break;
  }
}

}  // namespace

void ReceiveFromServer(KermitState startState, const ShortStr& remoteName,
                       const ShortStr& localTemplate, KermitStatus& status) {
  SerialFlushInput();
  BeginTransaction();
  KermitTransaction t(startState);
  transferState.failure.clear();
  char rtype = ' ';
  static KermitData rdata;
  ShortStr sendInit;
  int16_t rseq = 0;
  for (bool running = true; running;) {
    if (t.tries >= kKermitMaxTries) {
      t.state = kAbort;
      break;
    }
    t.tries++;
    switch (t.state) {
      case kAbort:
        // The partner is still sending when we failed its file ourselves: an error packet
        // tells it to stop.
        if (transferState.failure.empty())
          SendPacket('I', 0, KermitData());
        else
          SendPacket('E', t.seq, EncodedName(transferState.failure));
        running = false;
        break;
      case kInitialize:
        MakeSendInit(sendInit);
        SendStep(t, KermitData(sendInit));
        if (t.status != KermitStatus::kOk) running = false;
        break;
      case kRequest:
      case kAwaitSendInit:
        if (t.state == kRequest) SendPacket('R', t.seq, EncodedName(remoteName));
        ReceivePacket(rtype, rseq, rdata, t.status);
        if (t.status != KermitStatus::kOk && t.status != KermitStatus::kAltX &&
            t.state == kAwaitSendInit) {
          // The usual nudge of a receiver: a sender that lost our silence sends again.
          SendPacket('N', 0, KermitData());
        } else if (t.status == KermitStatus::kOk) {
          if (rtype == 'S') {
            ParsePartnerSendInit(rdata.Short());
            AckPacket(t, 'S');
            t.state = kFileHeader;
          } else if (rtype != 'E') {
            t.state = kAbort;
          }
        }
        break;
      case kFileHeader:
      case kData: {
        ReceivePacket(rtype, rseq, rdata, t.status);
        const bool windowed = t.state == kData && kermitParams.window > 1;
        t.timeOuts = windowed && t.status == KermitStatus::kTimeOut ? t.timeOuts + 1 : 0;
        if (t.status != KermitStatus::kOk) {
          if (windowed)
            WindowMissed(t, rseq);
          else if (t.status != KermitStatus::kAltX)  // ALT-X leaves at once, with nothing more sent
            SendPacket('N', t.seq, KermitData());
        } else if (t.state == kFileHeader) {
          FileStep(t, rtype, rseq,
                   rtype != 'F'                     ? rdata
                   : transferState.useRequestedName ? KermitData(remoteName)
                                                    : KermitData(DecodedName(rdata)),
                   localTemplate);
        } else {
          DataStep(t, rtype, rseq, rdata);
        }
        break;
      }
      default:
        t.status = KermitStatus::kOk;
        running = false;
        break;
    }
    if (running && rtype == 'E') {
      ShowKermitError(rdata.Short());
      t.state = kAbort;
      rtype = ' ';
    }
    if (t.status == KermitStatus::kAltX) {
      if (t.state != startState) CancelWithPartner(t.seq);
      running = false;
    }
    if (t.status == KermitStatus::kLineLost) running = false;
  }
  if (t.state == kAbort) t.status = KermitStatus::kAborted;
  status = t.status;
  if (status != KermitStatus::kOk) {
    if (!transferState.fileOpen) transferState.bytes = 0;
    ReportFileResult(transferState.fileOpen ? transferState.fileName : remoteName,
                     transferState.bytes, status);
  }
}

void ReceiveFromSender(const ShortStr& localTemplate, KermitStatus& status) {
  ReceiveFromServer(kAwaitSendInit, ShortStr(), localTemplate, status);
}

namespace {

// The silence that makes a quiet line, and the most a drain may take.
constexpr int kQuietMs = 300;
constexpr int kLongestDrainMs = 5000;

// What came after a transaction ended (the last packets of one cut short by ALT-X) is
// thrown away. A window of long packets may still have a great deal on its way, held back
// by the line while nobody read it: that is read until the line has been quiet a while.
void DrainLine() {
  SerialFlushInput();
  if (!RestMayFollow()) return;
  ReadLineUntilQuiet(kQuietMs, kLongestDrainMs);
}

}  // namespace

void FinishServer(KermitStatus& status) {
  KermitPause(500);
  // What came in the meantime belongs to a transaction that has ended, not to the Finish.
  DrainLine();
  BeginTransaction();
  KermitTransaction t(kGeneric);
  // Until acknowledged or the tries are used up: a server just out of an interrupted
  // transaction may refuse the first Finish (C-Kermit answers "Receive window full") and
  // take the next.
  for (;;) {
    t.state = kGeneric;
    t.seq = 0;
    t.status = KermitStatus::kOk;
    SendStep(t, KermitData("F"));
    if (t.state == kGenericDone || t.status == KermitStatus::kAltX ||
        t.status == KermitStatus::kLineLost || t.tries >= kKermitMaxTries)
      break;
    // After a window what is still on its way may answer a Finish too, as a damaged or
    // a foreign packet: the line is read quiet before the next try.
    if (t.state == kAbort || (RestMayFollow() && t.status != KermitStatus::kOk)) {
      KermitPause(500);
      DrainLine();
    }
  }
  status = t.status;
  // Not acknowledged after every try: not a success.
  if (t.state != kGenericDone && status != KermitStatus::kAltX && status != KermitStatus::kLineLost)
    status = KermitStatus::kAborted;
}
