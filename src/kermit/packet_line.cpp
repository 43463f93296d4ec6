// The packet layer's side that touches the line, the screen and the files.
#include <chrono>

#include "core/conversion.h"
#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "kermit/packet.h"
#include "kermit/transfer.h"
#include "localfiles/file_ops.h"
#include "platform/keys.h"
#include "serial/serial.h"

void MakeSendInit(ShortStr& data) { MakeSendInitFor(savedState.dataBits, data); }

void ParsePartnerSendInit(const ShortStr& data) {
  ParsePartnerSendInitFor(savedState.dataBits, data);
}

namespace {
// Bytes taken since the keyboard was last polled: a line that never runs empty (a window
// of long packets) must not keep ALT-X waiting until the end of the file.
int bytesSinceKeyPoll = 0;
constexpr int kKeyPollEvery = 4096;
}  // namespace

void KermitGetByte(uint8_t stopByte, uint8_t& b, KermitStatus& status, uint8_t mask) {
  using Clock = std::chrono::steady_clock;
  b = 0;
  int emptyPolls = 0;
  if (++bytesSinceKeyPoll >= kKeyPollEvery) {
    bytesSinceKeyPoll = 0;
    uint16_t key;
    PollKey(key);
    if (key == kKeyAltX) {
      status = KermitStatus::kAltX;
      return;
    }
  }
  const int clockMs = kermitParams.timeOutMs;
  // The poll count is a time only while each empty poll waits its millisecond; polls that
  // come back sooner (a key other than ALT-X, an event of the window) must not shorten it.
  // The clock is read from the first empty poll on: a byte already in the ring costs none.
  Clock::time_point deadline;
  for (;;) {
    status = KermitStatus::kOk;
    uint8_t byte;
    if (SerialTakeByte(byte)) {
      b = byte & mask;
      if (b == stopByte) status = KermitStatus::kCarriageReturn;
      return;
    }
    if (++emptyPolls == 1)
      deadline = Clock::now() + std::chrono::milliseconds(clockMs > 0 ? clockMs : kKermitPollLimit);
    // An empty poll waits up to 1 ms for a key or a byte, which makes the count a time.
    uint16_t key;
    PollKey(key);
    bytesSinceKeyPoll = 0;
    if (key == kKeyAltX) {
      status = KermitStatus::kAltX;
      return;
    }
    const bool over = (clockMs > 0 || emptyPolls > kKermitPollLimit) && Clock::now() >= deadline;
    if (over) {
      status = KermitStatus::kTimeOut;
      return;
    }
    // A line that is down brings nothing more: no time-out is worth waiting for.
    if (SerialLineLost()) {
      status = KermitStatus::kLineLost;
      return;
    }
  }
}

bool ReadLineUntilQuiet(int quietMs, int longestMs) {
  // The quiet is measured on the clock: a key poll may come back at once (a wake for bytes
  // the ring has not shown yet), and a count of polls would end the wait mid-stream.
  using Clock = std::chrono::steady_clock;
  const auto quiet = std::chrono::milliseconds(quietMs);
  const auto end = Clock::now() + std::chrono::milliseconds(longestMs);
  for (auto lastByte = Clock::now();
       Clock::now() - lastByte < quiet && Clock::now() < end && !SerialLineLost();) {
    uint8_t b;
    if (SerialTakeByte(b)) {
      lastByte = Clock::now();
      continue;
    }
    uint16_t key;
    PollKey(key);
    if (key == kKeyAltX) return false;
  }
  return true;
}

namespace {

void LineByte(uint8_t stopByte, uint8_t& b, KermitStatus& status) {
  KermitGetByte(stopByte, b, status, 0xFF);
}

void WriteAtCursor(const char* text) {
  WriteTextAt(0, 0, uiAttributes.attrReverse, ShortStr(text), 1);
}

// Takes the bytes of one packet after its MARK. False when a byte ended it early: a status
// other than 0, or (status 0) a MARK inside the packet, which starts a new one.
struct PacketReader {
  KermitByteSource source;
  KermitStatus& status;
  uint8_t b = 0;
  // SEQ can be trusted although the packet is damaged: its header check held.
  bool headerChecked = false;
  bool Take(uint8_t stopByte) {
    source(stopByte, b, status);
    return status == KermitStatus::kOk && b != kermitParams.mark;
  }
};

// The packet is damaged: it is read no further.
bool Damaged(PacketReader& r) {
  r.status = KermitStatus::kBadCheck;
  return true;
}

bool ReadAfterMark(PacketReader& r, char& type, int16_t& seq, KermitData& data) {
  const KermitParams& p = kermitParams;
  data.clear();
  r.headerChecked = false;
  BlockCheckSum sum;
  if (!r.Take(13)) return false;
  const uint8_t len = r.b;
  sum.Add(len);
  const bool extended = len == KermitToChar(0) && p.longPackets;
  // Not even SEQ, TYPE and a check fit: a damaged packet.
  if (!extended && len < KermitToChar(3)) return Damaged(r);
  if (!r.Take(13)) return false;
  sum.Add(r.b);
  seq = int16_t(KermitUnChar(r.b));
  if (!r.Take(13)) return false;
  sum.Add(r.b);
  type = char(r.b);
  uint8_t shown = r.b | 0x20;
  FeedChar(shown);
  // A Send-Init (a repeat of the one we answered) keeps the single-character check.
  const int checkLength = type == 'S' ? 1 : p.blockCheck;
  int count;
  if (extended) {
    uint8_t lenx[2];
    for (uint8_t& x : lenx) {
      if (!r.Take(13)) return false;
      x = r.b;
    }
    if (!r.Take(13)) return false;
    sum.Add(lenx, 2);
    // The header check is the single-character check of what came so far.
    if (KermitToChar(KermitCheck(uint16_t(sum.sum))) != r.b) return Damaged(r);
    r.headerChecked = true;
    sum.Add(r.b);
    count = KermitUnChar(lenx[0]) * 95 + KermitUnChar(lenx[1]) - checkLength;
  } else {
    count = KermitUnChar(len) - 2 - checkLength;
  }
  if (count < 0 || count > kKermitMaxData) return Damaged(r);
  for (int i = 0; i < count; i++) {
    if (!r.Take(13)) return false;
    data.ch[i] = r.b;
  }
  data.len = count;
  sum.Add(data.ch, size_t(count));
  uint8_t check[3], want[3];
  for (int i = 0; i < checkLength; i++) {
    if (!r.Take(13)) return false;
    check[i] = r.b;
  }
  if (!r.Take(0)) return false;  // the terminator: any byte but NUL
  sum.Chars(checkLength, want);
  for (int i = 0; i < checkLength; i++)
    if (check[i] != want[i]) r.status = KermitStatus::kBadCheck;
  return true;
}

}  // namespace

void ReceivePacketFrom(KermitByteSource source, char& type, int16_t& seq, KermitData& data,
                       KermitStatus& status) {
  PacketReader r{source, status};
  type = ' ';
  data.clear();
  status = KermitStatus::kOk;
  // What comes before the MARK is no packet: the echo of a line that still echoes, or a
  // peer's greeting as it starts. Its CRs end nothing; only the time-out does.
  do {
    r.source(13, r.b, status);
    if (status == KermitStatus::kCarriageReturn) status = KermitStatus::kOk;
  } while (status == KermitStatus::kOk && r.b != kermitParams.mark);
  while (status == KermitStatus::kOk && !ReadAfterMark(r, type, seq, data) &&
         status == KermitStatus::kOk)
    WriteAtCursor(" UUSIKSI! ");
  if (status != KermitStatus::kOk) {
    type = ' ';
    if (status != KermitStatus::kBadCheck || !r.headerChecked) seq = -1;
    WriteAtCursor(" VIRHE! ");
  }
}

namespace {
// The packet sent last, as the line's echo would bring it back.
struct {
  char type = 0;
  int16_t seq = -1;
  KermitData data;
} lastSent;

bool IsOurEcho(char type, int16_t seq, const KermitData& data) {
  return type == lastSent.type && seq == lastSent.seq && data == lastSent.data;
}
}  // namespace

void ReceivePacket(char& type, int16_t& seq, KermitData& data, KermitStatus& status) {
  // One packet at a time, the answer is awaited byte by byte, so the program reads the
  // line itself while it waits and each round trip saves a hand-over between threads.
  // With a window the reader thread keeps reading: packets go out while answers come,
  // and a line that goes down while a send waits for room is seen by the thread.
  const bool listen = kermitParams.window <= 1;
  if (listen) SerialListen(true);
  // A line that echoes (a pty before its peer has set it raw) brings our own packet back:
  // it is no answer.
  do {
    ReceivePacketFrom(LineByte, type, seq, data, status);
  } while (status == KermitStatus::kOk && IsOurEcho(type, seq, data));
  if (listen) SerialListen(false);
}

void SendPacket(char type, int16_t seq, const KermitData& data) {
  FeedString(ShortStr(std::string_view(&type, 1)));
  static uint8_t wire[kKermitMaxWire];
  const size_t n = BuildPacket(type, seq, data, wire);
  lastSent.type = type;
  lastSent.seq = int16_t(seq & 63);
  lastSent.data = data;
  SerialSendBytes(wire, n);
}

namespace {

// The file byte read ahead that ended a run.
struct {
  bool held = false;
  uint8_t byte = 0;
} ahead;

// The next file byte, through the conversion table; false at the end or on a read error.
bool NextFileByte(BufferedFile& f, uint8_t& b, bool& failed) {
  failed = false;
  if (ahead.held) {
    ahead.held = false;
    b = ahead.byte;
    return true;
  }
  if (BufferedAtEnd(f)) return false;
  const uint64_t before = f.position;
  const uint32_t at = transferBuffer.readPosition;
  uint8_t byte;
  ReadBufferedByte(f, byte, failed);
  if (failed) return false;
  // The end comes together with the last byte, but an empty file (or one that shrank
  // while it was read) ends without one: a byte came when the read position moved on.
  const bool gotByte = transferBuffer.readPosition > 0 &&
                       (transferBuffer.readPosition != at || f.position != before);
  if (gotByte) b = conversionTable[byte];
  return gotByte;
}

// The longest encoding of one run: repeat prefix, count, 8th-bit prefix, control prefix,
// the byte.
constexpr int kLongestRun = 5;

}  // namespace

void BeginFillData() { ahead.held = false; }

void FillDataField(BufferedFile& f, KermitData& data, bool& failed) {
  const KermitParams& p = kermitParams;
  failed = false;
  data.clear();
  // Classic: a byte more while the field is shorter than MAXL - 8. Extended: a run more
  // while its longest encoding still fits; no run is split between two packets.
  const int limit = p.extended ? DataFieldRoom() - kLongestRun + 1 : DataFieldLimit();
  while (data.size() < limit) {
    uint8_t b;
    if (!NextFileByte(f, b, failed)) return;
    int count = 1;
    if (p.repeatPrefix != 0) {
      uint8_t next;
      while (count < 94 && NextFileByte(f, next, failed)) {
        if (next != b) {
          ahead.held = true;
          ahead.byte = next;
          break;
        }
        count++;
      }
      if (failed) return;
    }
    EncodeFileRun(b, count, data);
    transferState.bytes += uint64_t(count);
  }
}

void DecodeDataField(const KermitData& data, BufferedFile& f, bool& failed) {
  failed = false;
  static std::string bytes;
  bytes.clear();
  DecodeDataBytes(data, conversionTable.map, bytes);
  for (size_t i = 0; i < bytes.size() && !failed; i++)
    WriteBufferedByte(f, uint8_t(bytes[i]), failed);
  transferState.bytes += uint64_t(bytes.size());
}

void ShowKermitError(const ShortStr& message) {
  WriteTextAt(1, 23, uiAttributes.attrBright, ShortStr("VIRHE: "), 0);
  WriteTextAt(1, 24, uiAttributes.attrBright, message, 0);
}
