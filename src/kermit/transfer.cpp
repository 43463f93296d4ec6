#include "kermit/transfer.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/engine.h"
#include "kermit/attributes.h"
#include "kermit/progress.h"
#include "localfiles/dosfs/dosfs.h"
#include "localfiles/file_ops.h"
#include "localfiles/names.h"
#include "platform/frontend.h"
#include "serial/serial.h"
#include "shell/saved_state.h"
#include "shell/ui.h"

TransferCounts transferCounts;
ShortStr transferHeader;
bool transferFileOpen = false;
BufferedFile transferFile;
bool useRequestedName = false;
bool recordReceivedNames = false;
ShortStr transferFileName;
uint64_t transferBytes = 0;
bool transferText = false;
ShortStr transferFailure;
bool unattendedTransfers = false;
void (*fileResultReport)(const ShortStr& name, uint64_t bytes, KermitStatus status) = nullptr;

namespace {

int16_t NextSeq(int16_t seq) { return int16_t((seq + 1) % 64); }

ShortStr Number3(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%3d", n);
  return ShortStr(text);
}

// Where the sending side goes once its packet is acknowledged.
char NextSendState(char state) {
  switch (state) {
    case 'S': return 'F';
    case 'F': return kermitParams.attributes ? kSendAttributes : 'D';
    case kSendAttributes: return 'D';
    case 'D': return 'Z';
    case 'Z': return 'B';
    case 'B': return 'C';
    case 'I': return 'R';
    case 'G': return 'y';
    default: return state;
  }
}

void Report(const ShortStr& name, KermitStatus status) {
  if (fileResultReport) fileResultReport(name, transferBytes, status);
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

// What the last acknowledgement of SendStep carried (a refusal of our attributes).
KermitData answerData;

// The packet type of a sending state.
char PacketTypeOf(char state) { return state == kSendAttributes ? 'A' : state; }

}  // namespace

void KermitPause(int ms) {
  if (frontend) frontend->Present(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void ShowTransferStats() {
  ClearScreen();
  DrawTransferCounts();
  WriteTextAt(1, 25, uiAttributes.attrBright, transferHeader, 0);
  MoveCursorTo(1, 7);
}

void DrawTransferCounts() {
  ShortStr line(" Siirrett\x84vi\x84 :");
  line.Append(Number3(transferCounts.toTransfer).view());
  line.Append(",   siirrettyj\x84 :");
  line.Append(Number3(transferCounts.transferred).view());
  line.Append(",   ei siirtynyt :");
  line.Append(Number3(transferCounts.failed).view());
  WriteTextAt(1, 1, uiAttributes.attrNormal, line, 0);
}

void SendStep(char& state, int16_t& tries, int16_t& seq, KermitStatus& status,
              const KermitData& data) {
  if (tries >= kKermitMaxTries) {
    state = 'A';
    return;
  }
  tries++;
  SendPacket(PacketTypeOf(state), seq, data);
  char rtype;
  int16_t rseq = 0;
  static KermitData rdata;
  ReceivePacket(rtype, rseq, rdata, status);
  // After a window, the answers to packets sent more than once may still come: they are
  // read past, not taken as a reason to send this one again.
  while (status == kKermitOk && kermitParams.window > 1 && (rtype == 'Y' || rtype == 'N') &&
         rseq != seq && rseq != NextSeq(seq))
    ReceivePacket(rtype, rseq, rdata, status);
  if (status != kKermitOk) return;  // the next call sends the same packet again
  switch (rtype) {
    case 'N':
      // A NAK for the next packet means ours arrived.
      if (state != 'S' && rseq == NextSeq(seq)) {
        rtype = 'Y';
        rseq = seq;
      }
      break;
    case 'Y':
      if (state == 'S' || state == 'I') {
        ParseSendInit(rdata.Short());
        SettleSendParams();
        // The agreed check starts with the file header; a server's Initialize agrees
        // only what its own Send-Init will agree again.
        if (state == 'S' && rseq == seq) StartAgreedBlockCheck();
      }
      answerData = rdata;
      break;
    case 'E':
      ShowKermitError(rdata.Short());
      state = 'A';
      break;
    case 'S':
      // The partner started a Send-Init of its own: ours again, from sequence 0.
      state = 'S';
      seq = 0;
      break;
    default:
      state = 'A';
      break;
  }
  if (rtype == 'Y' && rseq == seq) {
    tries = 0;
    seq = NextSeq(seq);
    const char next = NextSendState(state);
    if (state == 'I') seq = 0;
    state = next;
  }
}

namespace {
void SendTransaction(BufferedFile& file, const ShortStr& remoteName, KermitStatus& status);
}

void SendOneFile(BufferedFile& file, const ShortStr& remoteName, KermitStatus& status) {
  transferBytes = 0;
  BeginTransferProgress(int64_t(file.size));
  SendTransaction(file, remoteName, status);
  if (status == kKermitOk) ShowTransferProgress(true);
  Report(transferFileName, status);
}

namespace {

// One packet of a sending window: its data, how often it went, whether it is acknowledged.
struct WindowSlot {
  KermitData data;
  int16_t tries = 0;
  bool acknowledged = false;
};
WindowSlot windowSlots[64];

// The data packets of a file with a window of more than one packet: new packets go while
// the window has room; an acknowledgement marks its packet and the window slides past the
// oldest acknowledged ones; a NAK or the time-out sends the one packet again (a NAK beyond
// the window, or the time-out, the oldest). Ends in state "Z" (seq after the last packet)
// once every packet is acknowledged, "A" on too many tries or a read error.
void SendWindow(BufferedFile& file, char& state, int16_t& seq, KermitStatus& status,
                bool& readFailed) {
  const int window = kermitParams.window;
  int16_t bottom = seq, next = seq;
  int16_t nudged = -1;  // the oldest packet last sent again for a full window
  bool fileDone = false;
  auto inFlight = [&] { return (next - bottom + 64) % 64; };
  auto sendAgain = [&](int16_t n) {
    WindowSlot& slot = windowSlots[n];
    if (slot.tries >= kKermitMaxTries) {
      state = 'A';
      return;
    }
    slot.tries++;
    SendPacket('D', n, slot.data);
  };
  static KermitData rdata;
  for (;;) {
    while (!fileDone && inFlight() < window) {
      WindowSlot& slot = windowSlots[next];
      FillDataField(file, slot.data, readFailed);
      if (readFailed) {
        state = 'A';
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
      seq = next;
      state = 'Z';
      return;
    }
    char rtype;
    int16_t rseq = 0;
    ReceivePacket(rtype, rseq, rdata, status);
    if (status == kKermitAltX || status == kKermitLineLost) {
      seq = bottom;
      return;
    }
    if (status != kKermitOk) {
      // A damaged answer is left to the partner's NAK; silence sends the oldest again.
      if (status == kKermitTimeOut) sendAgain(bottom);
      status = kKermitOk;
    } else {
      const bool inWindow = (rseq - bottom + 64) % 64 < inFlight();
      switch (rtype) {
        case 'Y':
          if (inWindow) windowSlots[rseq].acknowledged = true;
          while (inFlight() > 0 && windowSlots[bottom].acknowledged) bottom = NextSeq(bottom);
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
          state = 'A';
          break;
        default:
          state = 'A';
          break;
      }
    }
    if (state == 'A') {
      seq = bottom;
      return;
    }
  }
}

// Our attribute packet for the file being sent.
void FileAttributesOf(BufferedFile& file, KermitData& data) {
  uint32_t packed = 0;
  const bool dated = DosGetFileTime(file.handle, packed) == kDosOk;
  MakeAttributes(file.size, dated ? UnpackDosTime(packed) : -1, transferText, data);
}

void SendTransaction(BufferedFile& file, const ShortStr& remoteName, KermitStatus& status) {
  SerialFlushInput();
  BeginTransaction();
  BeginFillData();
  char state = 'S';
  int16_t seq = 0, tries = 0;
  static KermitData buffer;
  KermitData header, attributes;
  ShortStr sendInit;
  bool readFailed = false;
  bool refused = false;  // the partner refused the file on its attributes
  status = kKermitOk;
  for (;;) {
    const char before = state;
    switch (state) {
      case 'S':
        MakeSendInit(sendInit);
        SendStep(state, tries, seq, status, KermitData(sendInit));
        break;
      case 'F':
        // Encoded only now: the partner's quote is known once the Send-Init is acknowledged.
        header = EncodedName(remoteName);
        SendStep(state, tries, seq, status, header);
        break;
      case kSendAttributes:
        FileAttributesOf(file, attributes);
        SendStep(state, tries, seq, status, attributes);
        if (state == 'D' && answerData.size() > 0 && answerData[1] == 'N') {
          // Refused: no data, and an end of file that tells the partner to discard it.
          refused = true;
          state = 'Z';
        }
        break;
      case 'D':
        if (kermitParams.window > 1) {
          SendWindow(file, state, seq, status, readFailed);
          tries = 0;
        } else {
          SendStep(state, tries, seq, status, buffer);
          ShowTransferProgress(false);
          if (status == kKermitOk && state == 'Z') {
            FillDataField(file, buffer, readFailed);
            if (!buffer.empty()) state = 'D';
          }
        }
        break;
      case 'Z':
        SendStep(state, tries, seq, status, KermitData(refused ? "D" : ""));
        break;
      case 'B':
        SendStep(state, tries, seq, status, KermitData());
        break;
      case 'A':
        status = kKermitAborted;
        return;
      default:
        if (refused) status = kKermitAborted;
        return;
    }
    // Into the data packets one at a time: the first is filled here.
    if (state == 'D' && before != 'D' && kermitParams.window <= 1 && status == kKermitOk) {
      FillDataField(file, buffer, readFailed);
      if (buffer.empty()) state = 'Z';
    }
    // A file that cannot be read to its end must not be reported as sent.
    if (readFailed) state = 'A';
    if (status == kKermitAltX) {
      CancelWithPartner(seq);
      return;
    }
    if (status == kKermitLineLost) return;
  }
}
}  // namespace

void AckPacket(char type, int16_t& tries, int16_t& oldTries, int16_t& seq) {
  KermitData data;
  OurSendInitIf(type == 'S', data);
  SendPacket('Y', seq, data);
  // The agreed check starts with the packet after this acknowledgement.
  if (type == 'S') StartAgreedBlockCheck();
  oldTries = tries;
  tries = 0;
  seq = NextSeq(seq);
}

void AckPrevious(char& state, char type, int16_t& oldTries, int16_t& tries, int16_t seq,
                 int16_t rseq) {
  if (oldTries > kKermitMaxTries) {
    state = 'A';
    return;
  }
  oldTries++;
  if (rseq == (seq + 63) % 64) {
    KermitData data;
    OurSendInitIf(type == 'S', data);
    // The partner that repeats its Send-Init reads the answer with the first check.
    const uint8_t check = kermitParams.blockCheck;
    if (type == 'S') kermitParams.blockCheck = 1;
    SendPacket('Y', rseq, data);
    kermitParams.blockCheck = check;
    tries = 0;
  } else {
    state = 'A';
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

// The date the partner's attribute packet gave the file being received (-1: none).
int64_t receivedDate = -1;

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

void FailLocally(char& state, const ShortStr& localName, const char* what) {
  state = 'A';
  std::string text = localName.str() + ": " + what;
  if (lastIOError != 0)
    text += ", " + DosErrorText(lastIOError) + " (IO-virhe " + std::to_string(lastIOError) + ")";
  transferFailure = ShortStr(text);
  ShowKermitError(transferFailure);
}

// The file header of the next file: the local file is made and acknowledged.
void FileHeader(char& state, const ShortStr& headerName, const ShortStr& localTemplate,
                int16_t& tries, int16_t& oldTries, int16_t& seq) {
  ShowTransferStats();
  WriteTextAt(1, 6, uiAttributes.attrBright, headerName, 0);
  ShortStr localName;
  ReceivedFileName(headerName, localTemplate, localName);
  WriteTextAt(40, 6, uiAttributes.attrBright, localName, 0);
  bool failed = false;
  lastIOError = 0;
  OpenBufferedWrite(transferFile, localName, failed);
  if (failed) {
    FailLocally(state, localName, "ei voitu luoda");
    return;
  }
  transferFileOpen = true;
  transferFileName = localName;
  transferBytes = 0;
  receivedDate = -1;
  BeginTransferProgress(-1);
  if (recordReceivedNames) {
    const int16_t count = savedState.nameListCount;
    if (count >= 0 && count < kNameListSize) savedState.nameList[count] = localName;
  }
  AckPacket('F', tries, oldTries, seq);
  state = 'D';
}

// How far n lies past the next expected seq, mod 64.
int Ahead(int16_t n, int16_t seq) { return (n - seq + 64) % 64; }

void FileStep(char& state, char rtype, int16_t rseq, const KermitData& rdata,
              const ShortStr& localTemplate, int16_t& tries, int16_t& oldTries, int16_t& seq) {
  switch (rtype) {
    case 'S':
    case 'Z':
      AckPrevious(state, rtype, oldTries, tries, seq, rseq);
      break;
    case 'F':
      if (rseq != seq) {
        state = 'A';
      } else {
        FileHeader(state, rdata.Short(), localTemplate, tries, oldTries, seq);
      }
      break;
    case 'B':
      if (rseq != seq) {
        state = 'A';
      } else {
        SendPacket('Y', seq, KermitData());
        state = 'C';
      }
      break;
    case 'D': {
      // A late copy of a data packet from the window that ended with the file (the partner
      // sent it again before our acknowledgement reached it) is nothing new: it is not
      // answered, as the partner has had every acknowledgement it needs.
      const int behind = Ahead(seq, rseq);
      if (kermitParams.window <= 1 || behind == 0 || behind > kermitParams.window + 1)
        state = 'A';
      break;
    }
    case 'E':
      break;
    default:
      state = 'A';
      break;
  }
}

// The received file gets the date the partner announced for it.
void DateReceivedFile() {
  if (receivedDate < 0) return;
  int handle = -1;
  if (DosOpen(transferFileName, kDosReadOnly, handle) != kDosOk) return;
  DosSetFileTime(handle, PackDosTime(receivedDate));
  DosClose(handle);
}

// The data packets of a receiving window: those after a missing one wait in their slots
// (acknowledged as they come) until it comes. A missing packet is NAKed once, and only
// when a packet more than one past it has come: a line that swaps two packets has lost
// neither, and a NAK for a packet we acknowledge a moment later may reach the partner
// after the acknowledgement, which C-Kermit takes for a NAK out of its window and ends
// the transfer.
struct ReceiveWindow {
  KermitData slots[64];
  bool held[64] = {};
  bool naked[64] = {};
  int timeOuts = 0;  // in a row, with nothing heard between them
  void Empty() {
    for (bool& h : held) h = false;
    for (bool& n : naked) n = false;
    timeOuts = 0;
  }
  // A NAK for n, unless it has come or has had its NAK.
  void NakMissing(int16_t n) {
    if (held[n] || naked[n]) return;
    naked[n] = true;
    SendPacket('N', n, KermitData());
  }
};
ReceiveWindow receiveWindow;

void WriteData(char& state, const KermitData& data) {
  bool failed = false;
  lastIOError = 0;
  DecodeDataField(data, transferFile, failed);
  // What could not be written must not count as received.
  if (failed) FailLocally(state, transferFileName, "kirjoitus ei onnistunut");
  ShowTransferProgress(false);
}

// A data packet with a window of more than one: seq is the next expected.
void WindowData(char& state, int16_t rseq, const KermitData& rdata, int16_t& tries,
                int16_t& oldTries, int16_t& seq) {
  ReceiveWindow& w = receiveWindow;
  const int window = kermitParams.window;
  const int ahead = Ahead(rseq, seq);
  if (ahead == 0) {
    w.naked[seq] = false;
    AckPacket('D', tries, oldTries, seq);
    WriteData(state, rdata);
    while (state != 'A' && w.held[seq]) {
      w.held[seq] = false;
      w.naked[seq] = false;
      WriteData(state, w.slots[seq]);
      seq = NextSeq(seq);
    }
  } else if (ahead < window) {
    if (!w.held[rseq]) {
      w.slots[rseq] = rdata;
      w.held[rseq] = true;
    }
    SendPacket('Y', rseq, KermitData());
    for (int k = 0; k + 1 < ahead; k++) w.NakMissing(int16_t((seq + k) % 64));
    tries = 0;
  } else if (ahead >= 64 - window) {
    // Already written: our acknowledgement was lost. The sender's window starts at this
    // packet; the acknowledgements it lacks of the later ones in it go again too, or each
    // would cost a time-out of its own.
    if (oldTries > kKermitMaxTries) {
      state = 'A';
      return;
    }
    oldTries++;
    SendPacket('Y', rseq, KermitData());
    for (int16_t n = NextSeq(rseq); Ahead(n, rseq) < window; n = NextSeq(n))
      if (Ahead(n, seq) >= 64 - window || w.held[n]) SendPacket('Y', n, KermitData());
    tries = 0;
  }
  // Anything else is far outside the window: not ours to answer.
}

// A window that got no good packet (status): seq is the next expected, rseq the number of
// a damaged packet (-1: not to be trusted). Only a damaged packet whose number can be
// trusted, and that is still missing, is NAKed; any other loss shows as a gap once later
// packets come. A silence is first left to the sender, which sends its oldest packet
// again on its own time-out: a NAK for the same packet at the same moment would cross it
// and, behind the acknowledgement, reach the sender as one out of its window. A silence
// that lasts a second time-out gets the NAK for the next expected.
void WindowMissed(KermitStatus status, int16_t rseq, int16_t seq) {
  ReceiveWindow& w = receiveWindow;
  if (status == kKermitBadCheck && rseq >= 0 && Ahead(rseq, seq) < kermitParams.window)
    w.NakMissing(rseq);
  if (status == kKermitTimeOut && w.timeOuts >= 2) SendPacket('N', seq, KermitData());
}

void DataStep(char& state, char rtype, int16_t rseq, const KermitData& rdata, int16_t& tries,
              int16_t& oldTries, int16_t& seq) {
  bool failed = false;
  switch (rtype) {
    case 'D':
      if (kermitParams.window > 1) {
        WindowData(state, rseq, rdata, tries, oldTries, seq);
      } else if (rseq == seq) {
        // Acknowledged first: the server prepares its next packet while we write.
        AckPacket('D', tries, oldTries, seq);
        WriteData(state, rdata);
      } else {
        AckPrevious(state, rtype, oldTries, tries, seq, rseq);
      }
      break;
    case 'A':
      // The file's attributes: taken, and the file accepted.
      if (rseq == seq) {
        FileAttributes attributes;
        ParseAttributes(rdata, attributes);
        SetTransferSize(attributes.size);
        receivedDate = attributes.unixTime;
        AckPacket('A', tries, oldTries, seq);
      } else {
        AckPrevious(state, rtype, oldTries, tries, seq, rseq);
      }
      break;
    case 'F':
      AckPrevious(state, rtype, oldTries, tries, seq, rseq);
      break;
    case 'Z':
      if (rseq != seq) {
        state = 'A';
        break;
      }
      SendPacket('Y', seq, KermitData());
      seq = NextSeq(seq);
      lastIOError = 0;
      CloseBufferedWrite(transferFile, failed);
      transferFileOpen = false;
      if (!failed) {
        DateReceivedFile();
        ShowTransferProgress(true);
        Report(transferFileName, kKermitOk);
      }
      if (failed) {
        FailLocally(state, transferFileName, "kirjoitus ei onnistunut");
      } else if (recordReceivedNames) {
        transferCounts.transferred++;
        savedState.nameListCount = int16_t(savedState.nameListCount + 1);
        state = savedState.nameListCount >= kRecordedNamesLimit ? 'A' : 'F';
      } else {
        state = 'F';
      }
      break;
    case 'E':
      break;
    default:
      state = 'A';
      break;
  }
}

}  // namespace

void ReceiveFromServer(char startState, const ShortStr& remoteName,
                       const ShortStr& localTemplate, KermitStatus& status) {
  SerialFlushInput();
  BeginTransaction();
  int16_t seq = 0, tries = 0, oldTries = 0;
  status = kKermitOk;
  transferFailure.clear();
  char rtype = ' ';
  char state = startState;
  static KermitData rdata;
  ShortStr sendInit;
  int16_t rseq = 0;
  receiveWindow.Empty();
  for (bool running = true; running;) {
    if (tries >= kKermitMaxTries) {
      state = 'A';
      break;
    }
    tries++;
    switch (state) {
      case 'A':
        // The partner is still sending when we failed its file ourselves: an error packet
        // tells it to stop.
        if (transferFailure.empty()) SendPacket('I', 0, KermitData());
        else SendPacket('E', seq, EncodedName(transferFailure));
        running = false;
        break;
      case 'I':
        MakeSendInit(sendInit);
        SendStep(state, tries, seq, status, KermitData(sendInit));
        if (status != kKermitOk) running = false;
        break;
      case 'R':
      case kAwaitSendInit:
        if (state == 'R') SendPacket('R', seq, EncodedName(remoteName));
        ReceivePacket(rtype, rseq, rdata, status);
        if (status != kKermitOk && status != kKermitAltX && state == kAwaitSendInit) {
          // The usual nudge of a receiver: a sender that lost our silence sends again.
          SendPacket('N', 0, KermitData());
        } else if (status == kKermitOk) {
          if (rtype == 'S') {
            ParsePartnerSendInit(rdata.Short());
            AckPacket('S', tries, oldTries, seq);
            state = 'F';
          } else if (rtype != 'E') {
            state = 'A';
          }
        }
        break;
      case 'F':
      case 'D': {
        ReceivePacket(rtype, rseq, rdata, status);
        const bool windowed = state == 'D' && kermitParams.window > 1;
        int& timeOuts = receiveWindow.timeOuts;
        timeOuts = windowed && status == kKermitTimeOut ? timeOuts + 1 : 0;
        if (status != kKermitOk) {
          if (windowed)
            WindowMissed(status, rseq, seq);
          else if (status != kKermitAltX)  // ALT-X leaves at once, with nothing more sent
            SendPacket('N', seq, KermitData());
        } else if (state == 'F') {
          FileStep(state, rtype, rseq,
                   rtype != 'F'        ? rdata
                   : useRequestedName ? KermitData(remoteName)
                                      : KermitData(DecodedName(rdata)),
                   localTemplate, tries, oldTries, seq);
        } else {
          DataStep(state, rtype, rseq, rdata, tries, oldTries, seq);
        }
        break;
      }
      default:
        status = kKermitOk;
        running = false;
        break;
    }
    if (running && rtype == 'E') {
      ShowKermitError(rdata.Short());
      state = 'A';
      rtype = ' ';
    }
    if (status == kKermitAltX) {
      if (state != startState) CancelWithPartner(seq);
      running = false;
    }
    if (status == kKermitLineLost) running = false;
  }
  if (state == 'A') status = kKermitAborted;
  if (status != kKermitOk) {
    if (!transferFileOpen) transferBytes = 0;
    Report(transferFileOpen ? transferFileName : remoteName, status);
  }
}

void ReceiveFromSender(const ShortStr& localTemplate, KermitStatus& status) {
  ReceiveFromServer(kAwaitSendInit, ShortStr(), localTemplate, status);
}

namespace {

// Empty polls (each up to 1 ms) that make a quiet line, and the most a drain may take.
constexpr int kQuietPolls = 300;
constexpr auto kLongestDrain = std::chrono::seconds(5);

// What came after a transaction ended (the last packets of one cut short by ALT-X) is
// thrown away. A window of long packets may still have a great deal on its way, held back
// by the line while nobody read it: that is read until the line has been quiet a while.
void DrainLine() {
  SerialFlushInput();
  if (kermitParams.window <= 1 && !kermitParams.longPackets) return;
  const auto end = std::chrono::steady_clock::now() + kLongestDrain;
  for (int quiet = 0; quiet < kQuietPolls && std::chrono::steady_clock::now() < end &&
                     !SerialLineLost();) {
    uint8_t b;
    if (SerialTakeByte(b)) {
      quiet = 0;
      continue;
    }
    uint16_t key;
    PollKey(key);
    if (key == kKermitAltX) return;
    quiet++;
  }
}

}  // namespace

void FinishServer(KermitStatus& status) {
  KermitPause(500);
  // What came in the meantime belongs to a transaction that has ended, not to the Finish.
  DrainLine();
  BeginTransaction();
  int16_t tries = 0;
  char state;
  // Until acknowledged or the tries are used up: a server just out of an interrupted
  // transaction may refuse the first Finish (C-Kermit answers "Receive window full") and
  // take the next.
  for (;;) {
    state = 'G';
    int16_t seq = 0;
    status = kKermitOk;
    SendStep(state, tries, seq, status, KermitData("F"));
    if (state == 'y' || status == kKermitAltX || status == kKermitLineLost ||
        tries >= kKermitMaxTries)
      break;
    // After a window what is still on its way may answer a Finish too, as a damaged or
    // a foreign packet: the line is read quiet before the next try.
    const bool afterWindow = kermitParams.window > 1 || kermitParams.longPackets;
    if (state == 'A' || (afterWindow && status != kKermitOk)) {
      KermitPause(500);
      DrainLine();
    }
  }
  // Not acknowledged after every try: not a success.
  if (state != 'y' && status != kKermitAltX && status != kKermitLineLost) status = kKermitAborted;
}
