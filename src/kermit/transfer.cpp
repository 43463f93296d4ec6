#include "kermit/transfer.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/engine.h"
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
    case 'F': return 'D';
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
void CancelWithPartner(int16_t seq) { SendPacket('E', seq, ShortStr("Keskeytetty")); }

// A file name travels in a data field like file bytes do, prefixes and all: a "#" or a
// control character in it must not turn into something else at the other end.
ShortStr EncodedName(const ShortStr& name) {
  ShortStr field;
  for (int i = 1; i <= name.size() && field.size() < kKermitMaxPacket - 3 - 3; i++)
    EncodeFileByte(name[i], field);
  return field;
}

ShortStr DecodedName(const ShortStr& field) {
  uint8_t identity[256], bytes[255];
  for (int i = 0; i < 256; i++) identity[i] = uint8_t(i);
  const int n = DecodeDataBytes(field, identity, bytes);
  return ShortStr(std::string_view(reinterpret_cast<const char*>(bytes), size_t(n)));
}

void OurSendInitIf(bool wanted, ShortStr& data) {
  data.clear();
  if (wanted) MakeSendInit(data);
}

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
              const ShortStr& data) {
  if (tries >= kKermitMaxTries) {
    state = 'A';
    return;
  }
  tries++;
  SendPacket(state, seq, data);
  char rtype;
  int16_t rseq = 0;
  ShortStr rdata;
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
        ParseSendInit(rdata);
        SettleSendParams();
      }
      break;
    case 'E':
      ShowKermitError(rdata);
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
  SendTransaction(file, remoteName, status);
  Report(transferFileName, status);
}

namespace {
void SendTransaction(BufferedFile& file, const ShortStr& remoteName, KermitStatus& status) {
  SerialFlushInput();
  char state = 'S';
  int16_t seq = 0, tries = 0;
  ShortStr buffer, sendInit, header;
  bool readFailed = false;
  status = kKermitOk;
  for (;;) {
    switch (state) {
      case 'S':
        MakeSendInit(sendInit);
        SendStep(state, tries, seq, status, sendInit);
        break;
      case 'F':
        // Encoded only now: the partner's quote is known once the Send-Init is acknowledged.
        header = EncodedName(remoteName);
        SendStep(state, tries, seq, status, header);
        if (status == kKermitOk && state == 'D') {
          FillDataField(file, buffer, readFailed);
          if (buffer.empty()) state = 'Z';
        }
        break;
      case 'D':
        SendStep(state, tries, seq, status, buffer);
        if (status == kKermitOk && state == 'Z') {
          FillDataField(file, buffer, readFailed);
          if (!buffer.empty()) state = 'D';
        }
        break;
      case 'Z':
      case 'B':
        SendStep(state, tries, seq, status, ShortStr());
        break;
      case 'A':
        status = kKermitAborted;
        return;
      default:
        return;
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
  ShortStr data;
  OurSendInitIf(type == 'S', data);
  SendPacket('Y', seq, data);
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
    ShortStr data;
    OurSendInitIf(type == 'S', data);
    SendPacket('Y', rseq, data);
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
  if (recordReceivedNames) {
    const int16_t count = savedState.nameListCount;
    if (count >= 0 && count < kNameListSize) savedState.nameList[count] = localName;
  }
  AckPacket('F', tries, oldTries, seq);
  state = 'D';
}

void FileStep(char& state, char rtype, int16_t rseq, const ShortStr& rdata,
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
        FileHeader(state, rdata, localTemplate, tries, oldTries, seq);
      }
      break;
    case 'B':
      if (rseq != seq) {
        state = 'A';
      } else {
        SendPacket('Y', seq, ShortStr());
        state = 'C';
      }
      break;
    case 'E':
      break;
    default:
      state = 'A';
      break;
  }
}

void DataStep(char& state, char rtype, int16_t rseq, const ShortStr& rdata, int16_t& tries,
              int16_t& oldTries, int16_t& seq) {
  bool failed = false;
  switch (rtype) {
    case 'D':
      if (rseq == seq) {
        // Acknowledged first: the server prepares its next packet while we write.
        AckPacket('D', tries, oldTries, seq);
        lastIOError = 0;
        DecodeDataField(rdata, transferFile, failed);
        // What could not be written must not count as received.
        if (failed) FailLocally(state, transferFileName, "kirjoitus ei onnistunut");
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
      SendPacket('Y', seq, ShortStr());
      seq = NextSeq(seq);
      lastIOError = 0;
      CloseBufferedWrite(transferFile, failed);
      transferFileOpen = false;
      if (!failed) Report(transferFileName, kKermitOk);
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
  int16_t seq = 0, tries = 0, oldTries = 0;
  status = kKermitOk;
  transferFailure.clear();
  char rtype = ' ';
  char state = startState;
  ShortStr rdata, sendInit;
  int16_t rseq = 0;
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
        if (transferFailure.empty()) SendPacket('I', 0, ShortStr());
        else SendPacket('E', seq, EncodedName(transferFailure));
        running = false;
        break;
      case 'I':
        MakeSendInit(sendInit);
        SendStep(state, tries, seq, status, sendInit);
        if (status != kKermitOk) running = false;
        break;
      case 'R':
        SendPacket('R', seq, EncodedName(remoteName));
        ReceivePacket(rtype, rseq, rdata, status);
        if (status == kKermitOk) {
          if (rtype == 'S') {
            ParseSendInit(rdata);
            AckPacket('S', tries, oldTries, seq);
            state = 'F';
          } else if (rtype != 'E') {
            state = 'A';
          }
        }
        break;
      case 'F':
      case 'D':
        ReceivePacket(rtype, rseq, rdata, status);
        if (status != kKermitOk) {
          // ALT-X leaves at once, with nothing more sent.
          if (status != kKermitAltX) SendPacket('N', seq, ShortStr());
        } else if (state == 'F') {
          FileStep(state, rtype, rseq,
                   rtype != 'F' ? rdata : useRequestedName ? remoteName : DecodedName(rdata),
                   localTemplate, tries, oldTries, seq);
        } else {
          DataStep(state, rtype, rseq, rdata, tries, oldTries, seq);
        }
        break;
      default:
        status = kKermitOk;
        running = false;
        break;
    }
    if (running && rtype == 'E') {
      ShowKermitError(rdata);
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

void FinishServer(KermitStatus& status) {
  KermitPause(500);
  // What came in the meantime belongs to a transaction that has ended (the last packets
  // of one cut short by ALT-X), not to the Finish.
  SerialFlushInput();
  int16_t tries = 0;
  char state;
  // Until acknowledged or the tries are used up: a server just out of an interrupted
  // transaction may refuse the first Finish (C-Kermit answers "Receive window full") and
  // take the next.
  for (;;) {
    state = 'G';
    int16_t seq = 0;
    status = kKermitOk;
    SendStep(state, tries, seq, status, ShortStr("F"));
    if (state == 'y' || status == kKermitAltX || status == kKermitLineLost ||
        tries >= kKermitMaxTries)
      break;
    if (state == 'A') {
      KermitPause(500);
      SerialFlushInput();
    }
  }
  // Not acknowledged after every try: not a success.
  if (state != 'y' && status != kKermitAltX && status != kKermitLineLost) status = kKermitAborted;
}
