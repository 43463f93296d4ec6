// The receiving side's state machine against a scripted partner: each time the receiver
// waits on an empty line, the next packet of the script arrives (framed with a good or a
// broken check, or raw bytes); once the script is spent the user presses ALT-X. Whatever
// the partner sends, the receive ends, the list of received names stays within its size,
// the cursor on the screen, and every file made lies directly in the receiving directory.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/work_area.h"
#include "harness.h"
#include "kermit/packet.h"
#include "kermit/scripted.h"
#include "kermit/transfer.h"
#include "localfiles/dosfs/dosfs.h"
#include "localfiles/file_ops.h"
#include "localfiles/name_list.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/platform_options.h"
#include "serial/serial.h"

namespace {

std::string sandbox, inbox;
HeadlessFrontend display;
const uint8_t* script;
size_t scriptSize, scriptPos;
int partnerSeq;

constexpr Invariants Check{"receive"};

uint8_t Next() { return scriptPos < scriptSize ? script[scriptPos++] : 0; }

// What the partner says next, as the bytes on the wire.
std::string NextPacket() {
  const uint8_t how = Next();
  // Up to a normal packet's data, or an extended one's once long packets are agreed.
  int length = Next() % 92;
  if (kermitParams.longPackets && length > 80) length = (length - 80) * 700 + Next();
  std::string data;
  for (int i = 0; i < length && scriptPos < scriptSize; i++) data += char(Next());
  if (how & 0x80) return data;  // raw bytes, noise or a packet of the fuzzer's own making
  static const char kTypes[] = "SFDZBEYNXA";
  const uint8_t t = how & 0x0F;
  const char type = t < sizeof kTypes - 1 ? kTypes[t] : char(Next());
  // Mostly the sequence the receiver expects next, sometimes the one before or after.
  const int seqDelta = (how >> 4) & 3;
  partnerSeq = (partnerSeq + (seqDelta == 3 ? 63 : seqDelta)) & 63;
  // Framed as the receiver frames its own packets: the agreed check, long or normal.
  static uint8_t wire[kKermitMaxWire];
  size_t n = BuildPacket(type, partnerSeq, KermitData(data), wire);
  if (how & 0x40) wire[n - 2] ^= 1;
  partnerSeq = (partnerSeq + 1) & 63;
  return std::string(reinterpret_cast<const char*>(wire), n);
}

void PutOnLine(const std::string& bytes) {
  uint16_t w = rxRing.rxWriteIndex.load();
  for (unsigned char c : bytes) {
    rxRing.rxBuffer[w] = c;
    w = w == kRxLastIndex ? 0 : uint16_t(w + 1);
  }
  rxRing.rxWriteIndex.store(w);
}

void OnDry() {
  AnswerNotices();
  if (!display.keys.empty()) return;
  if (rxRing.rxReadIndex.load() != rxRing.rxWriteIndex.load()) return;
  if (scriptPos < scriptSize) {
    PutOnLine(NextPacket());
  } else {
    display.Press(kKeyAltX);
  }
}

// The sandbox holds INBOX and nothing else; INBOX holds plain files only. Empties INBOX.
void CheckAndEmptySandbox() {
  DIR* top = opendir(sandbox.c_str());
  Check(top != nullptr, "sandbox readable");
  while (dirent* e = readdir(top)) {
    std::string n = e->d_name;
    Check(n == "." || n == ".." || n == "INBOX", "nothing made beside the receiving directory");
  }
  closedir(top);
  DIR* in = opendir(inbox.c_str());
  Check(in != nullptr, "receiving directory still there");
  while (dirent* e = readdir(in)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::string path = inbox + "/" + n;
    struct stat st;
    Check(lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode), "only plain files received");
    Check(n[0] != '.', "no hidden file received");
    unlink(path.c_str());
  }
  closedir(in);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sandbox = MakeSandboxDrive("receive", "INBOX");
  inbox = sandbox + "/INBOX";
  display.idleWaits = false;
  display.onScriptDry = OnDry;
  // A line that never comes up: the partner's bytes are put into the ring directly, and
  // what the receiver sends is dropped.
  StartScriptedTransfers(display, ScriptedLine{sandbox + "/no-such-line"});
  EnterSandboxDrive("INBOX");
  std::atexit(StopScriptedTransfers);  // before the sandbox goes
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  script = data + 1;
  scriptSize = size - 1;
  scriptPos = 0;
  partnerSeq = 0;
  display.keys.clear();
  lastKey = 0;
  kermitParams = KermitParams{};
  kermitParams.eighthBitQuoting = flags & 1;
  kermitFast = !(flags & 32);
  ClearNameList();
  ResetTransferState();
  transferState.unattended = true;  // as StartScriptedTransfers leaves it
  transferState.recordReceivedNames = flags & 2;
  transferState.useRequestedName = (flags & 6) == 4;
  KermitStatus status = KermitStatus::kOk;
  const ShortStr templ = (flags & 8) ? ShortStr("*.TXT") : ShortStr("*.*");
  const KermitState start = (flags & 16) ? KermitState::kRequest : KermitState::kInitialize;
  ReceiveFromServer(start, ShortStr("[.SUB]REMOTE.DAT;1"), templ, status);
  Check(scriptPos <= scriptSize, "read past the script");
  Check(savedState.nameListCount >= 0 && savedState.nameListCount <= kRecordedNamesLimit,
        "received names within NameList");
  Check(work.kursori_x >= 1 && work.kursori_x <= 80 && work.kursori_y >= 1 && work.kursori_y <= 25,
        "cursor on the screen");
  {
    using enum KermitStatus;
    Check(status == kOk || status == kAborted || status == kAltX || status == kTimeOut ||
              status == kBadCheck || status == kCarriageReturn || status == kLineLost,
          "a known status");
  }
  if (transferState.fileOpen) {
    bool failed = false;
    CloseBufferedWrite(transferState.file, failed);
    transferState.fileOpen = false;
  }
  TakeDosError();
  CheckAndEmptySandbox();
  return 0;
}
