// Bytes from the line through the packet reader, as a partner (or noise) may send them,
// then every accepted packet through the Send-Init parser and the data-field decoder. The
// reader must take exactly the bytes it is given, never keep more data than a LEN (or an
// extended packet's LENX) can announce, and the decoder never write more bytes than the
// field's repeat counts make.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/engine.h"
#include "harness.h"
#include "kermit/packet.h"

namespace {

uint16_t printRequest, printFirstRow, printLastRow, noLocalEcho;
uint8_t hold, leftSet[4];
const uint8_t* input;
size_t inputSize, inputPos;

// The line: the fuzzer's bytes, then silence (a time-out).
void FromInput(uint8_t stopByte, uint8_t& b, KermitStatus& status) {
  status = KermitStatus::kOk;
  b = 0;
  if (inputPos >= inputSize) {
    status = KermitStatus::kTimeOut;
    return;
  }
  b = input[inputPos++];
  if (b == stopByte) status = KermitStatus::kCarriageReturn;
}

constexpr Invariants Check{"packet layer"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    InitEngine();
    SetHostVariables(printRequest, printFirstRow, printLastRow, noLocalEcho);
    SetHoldFlag(leftSet, hold);
    started = true;
  }
  kermitParams = KermitParams{};
  KermitInitParams();
  if (size > 0) {
    // The first byte chooses what the Send-Inits agreed: 8th-bit prefixing, long packets,
    // the block check and repeat counts.
    kermitParams.eighthBitQuoting = data[0] & 1;
    kermitParams.longPackets = data[0] & 2;
    kermitParams.theirLongMax = kOurLongMax;
    kermitParams.blockCheck = uint8_t(1 + (data[0] >> 2) % 3);
    kermitParams.repeatPrefix = (data[0] & 16) ? '~' : 0;
    kermitParams.extended = data[0] & 32;
  }
  input = data;
  inputSize = size;
  inputPos = 0;
  uint8_t identity[256];
  for (int i = 0; i < 256; i++) identity[i] = uint8_t(i);
  for (int packets = 0; packets < 64 && inputPos < inputSize; packets++) {
    char type;
    int16_t seq = 0;
    static KermitData field;
    KermitStatus status;
    const size_t before = inputPos;
    ReceivePacketFrom(FromInput, type, seq, field, status);
    Check(inputPos <= inputSize, "read past the input");
    Check(inputPos > before || status == KermitStatus::kTimeOut, "made no progress");
    if (status != KermitStatus::kOk) {
      Check(type == ' ', "a failed packet has no type");
      continue;
    }
    const int most = kermitParams.longPackets ? kKermitMaxData : 255 - 32 - 2 - 1;
    Check(field.size() <= most, "data longer than a LEN announces");
    Check(seq >= -32 && seq <= 255 - 32, "sequence number is SEQ - 32");
    const uint8_t check = kermitParams.blockCheck;
    if (type == 'S') ParsePartnerSendInitFor(8, field.Short());
    if (type == 'Y') ParseSendInit(field.Short());
    kermitParams.blockCheck = check;
    std::string out;
    int n = DecodeDataBytes(field, identity, out);
    Check(n >= 0 && n <= field.size() * 94, "decoded more bytes than the repeat counts make");
    Check(kermitParams.window >= 1 && kermitParams.window <= kKermitMaxWindow,
          "window out of range");
    Check(!kermitParams.longPackets || (kermitParams.theirLongMax > kKermitMaxPacket &&
                                        kermitParams.theirLongMax <= kKermitMaxLong),
          "extended length out of range");
    const int limit = DataFieldLimit();
    Check(limit >= 2 && limit <= kKermitMaxPacket - 8, "data field limit out of range");
    const int room = DataFieldRoom();
    Check(room >= 5 && room <= kKermitMaxLong, "data field room out of range");
  }
  return 0;
}
