// The packet layer's side that touches the line, the screen and the files.
#include "engine/engine.h"
#include "kermit/packet.h"
#include "kermit/transfer.h"
#include "localfiles/file_ops.h"
#include "serial/serial.h"
#include "shell/conversion.h"
#include "shell/saved_state.h"
#include "shell/ui.h"

void MakeSendInit(ShortStr& data) { MakeSendInitFor(savedState.dataBits, data); }

void KermitGetByte(uint8_t stopByte, uint8_t& b, KermitStatus& status, uint8_t mask) {
  b = 0;
  int emptyPolls = 0;
  for (;;) {
    status = kKermitOk;
    uint8_t byte;
    if (SerialTakeByte(byte)) {
      b = byte & mask;
      if (b == stopByte) status = kKermitCarriageReturn;
      return;
    }
    // An empty poll waits up to 1 ms for a key or a byte, which makes the count a time.
    uint16_t key;
    PollKey(key);
    if (key == kKermitAltX) {
      status = kKermitAltX;
      return;
    }
    if (++emptyPolls > kKermitPollLimit) {
      status = kKermitTimeOut;
      return;
    }
    // A line that is down brings nothing more: no time-out is worth waiting for.
    if (SerialLineLost()) {
      status = kKermitLineLost;
      return;
    }
  }
}

namespace {

void LineByte(uint8_t stopByte, uint8_t& b, KermitStatus& status) {
  KermitGetByte(stopByte, b, status, 0xFF);
}

void WriteAtCursor(const char* text) {
  WriteTextAt(0, 0, uiAttributes.attrReverse, ShortStr(text), 1);
}

}  // namespace

namespace {

// Takes the bytes of one packet after its MARK. False when a byte ended it early: a status
// other than 0, or (status 0) a MARK inside the packet, which starts a new one.
struct PacketReader {
  KermitByteSource source;
  KermitStatus& status;
  uint8_t b = 0;
  bool Take(uint8_t stopByte) {
    source(stopByte, b, status);
    return status == kKermitOk && b != kermitParams.mark;
  }
};

bool ReadAfterMark(PacketReader& r, char& type, int16_t& seq, ShortStr& data) {
  data.clear();
  if (!r.Take(13)) return false;
  const int count = int(r.b) - 35;
  uint16_t sum = r.b;
  if (count < 0) {
    // A LEN below 35 leaves no room for SEQ, TYPE and CHECK: a damaged packet.
    r.status = kKermitBadCheck;
    return true;
  }
  if (!r.Take(13)) return false;
  sum = uint16_t(sum + r.b);
  seq = int16_t(KermitUnChar(r.b));
  if (!r.Take(13)) return false;
  sum = uint16_t(sum + r.b);
  type = char(r.b);
  uint8_t shown = r.b | 0x20;
  FeedChar(shown);
  for (int i = 0; i < count; i++) {
    if (!r.Take(13)) return false;
    sum = uint16_t(sum + r.b);
    data.ch[i] = r.b;
  }
  data.len = uint8_t(count);
  if (!r.Take(13)) return false;
  const int check = KermitUnChar(r.b);
  if (!r.Take(0)) return false;  // the terminator: any byte but NUL
  if (KermitCheck(sum) != check) r.status = kKermitBadCheck;
  return true;
}

}  // namespace

void ReceivePacketFrom(KermitByteSource source, char& type, int16_t& seq, ShortStr& data,
                       KermitStatus& status) {
  PacketReader r{source, status};
  type = ' ';
  data.clear();
  status = kKermitOk;
  do {
    r.source(13, r.b, status);
  } while (status == kKermitOk && r.b != kermitParams.mark);
  while (status == kKermitOk && !ReadAfterMark(r, type, seq, data) && status == kKermitOk)
    WriteAtCursor(" UUSIKSI! ");
  if (status != kKermitOk) {
    type = ' ';
    WriteAtCursor(" VIRHE! ");
  }
}

void ReceivePacket(char& type, int16_t& seq, ShortStr& data, KermitStatus& status) {
  // Stop-and-wait: the answer is awaited byte by byte, so the program reads the line itself
  // while it waits and each round trip saves a hand-over between threads.
  SerialListen(true);
  ReceivePacketFrom(LineByte, type, seq, data, status);
  SerialListen(false);
}

void SendPacket(char type, int16_t seq, const ShortStr& data) {
  FeedString(ShortStr(std::string_view(&type, 1)));
  uint8_t wire[kKermitMaxPacket + 3];
  const size_t n = BuildPacket(type, seq, data, wire);
  SerialSendBytes(wire, n);
}

void FillDataField(BufferedFile& f, ShortStr& data, bool& failed) {
  failed = false;
  data.clear();
  const int limit = DataFieldLimit();
  while (!BufferedAtEnd(f) && data.size() < limit) {
    uint8_t byte;
    const uint64_t before = f.position;
    const uint32_t at = transferBuffer.readPosition;
    ReadBufferedByte(f, byte, failed);
    if (failed) return;
    // The end comes together with the last byte, but an empty file (or one that shrank
    // while it was read) ends without one: a byte came when the read position moved on.
    const bool gotByte = transferBuffer.readPosition > 0 &&
                         (transferBuffer.readPosition != at || f.position != before);
    if (!gotByte) break;
    EncodeFileByte(conversionTable[byte], data);
    transferBytes++;
  }
}

void DecodeDataField(const ShortStr& data, BufferedFile& f, bool& failed) {
  failed = false;
  uint8_t bytes[255];
  const int n = DecodeDataBytes(data, conversionTable.map, bytes);
  for (int i = 0; i < n && !failed; i++) WriteBufferedByte(f, bytes[i], failed);
  transferBytes += uint64_t(n);
}

void ShowKermitError(const ShortStr& message) {
  WriteTextAt(1, 23, uiAttributes.attrBright, ShortStr("VIRHE: "), 0);
  WriteTextAt(1, 24, uiAttributes.attrBright, message, 0);
}
