// File bytes through the data-field encoder and back through the decoder, under a partner's
// Send-Init taken from the input: the fields stay within what a packet carries, and
// whatever the negotiation, when both sides use "#" every byte comes back as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "harness.h"
#include "kermit/packet.h"

namespace {

constexpr Invariants Check{"coding"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  kermitParams = KermitParams{};
  KermitInitParams();
  ShortStr ours;
  MakeSendInitFor((data[0] & 1) ? 7 : 8, ours);
  Check(ours.size() == 7, "our Send-Init is 7 characters");
  const size_t initLength = data[1] % 24;
  const size_t take = initLength < size - 2 ? initLength : size - 2;
  ParseSendInit(ShortStr(std::string_view(reinterpret_cast<const char*>(data + 2), take)));
  // The encoder is the sending side's, which settles the partner's fields first.
  SettleSendParams();
  const uint8_t* file = data + 2 + take;
  const size_t fileSize = size - 2 - take;
  const int limit = DataFieldLimit();
  uint8_t identity[256];
  for (int i = 0; i < 256; i++) identity[i] = uint8_t(i);
  const bool sameQuote = kermitParams.theirQuote == kermitParams.myQuote;
  const bool sanePrefix = !kermitParams.eighthBitQuoting || kermitParams.eighthBitPrefix == '&';
  size_t pos = 0;
  while (pos < fileSize) {
    ShortStr field;
    const size_t start = pos;
    while (pos < fileSize && field.size() < limit) EncodeFileByte(file[pos++], field);
    Check(field.size() <= limit + 2, "a field of at most MAXL - 6 characters");
    if (kermitParams.eighthBitQuoting)
      for (int i = 1; i <= field.size(); i++) Check(field[i] < 0x80, "7-bit characters only");
    for (int i = 1; i <= field.size(); i++)
      Check((field[i] & 0x7F) >= 32, "no control character on the line");
    if (!sameQuote || !sanePrefix) continue;
    uint8_t out[255];
    int n = DecodeDataBytes(field, identity, out);
    Check(size_t(n) == pos - start && std::memcmp(out, file + start, size_t(n)) == 0,
          "the bytes come back as they were");
  }
  return 0;
}
