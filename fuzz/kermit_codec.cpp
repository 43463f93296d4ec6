// File bytes through the data-field encoder and back through the decoder, under a partner's
// Send-Init taken from the input (classic or fast, as its acknowledgement or its own):
// the fields stay within what a packet carries, and whatever the negotiation, when both
// sides use "#" every byte comes back as it was, repeat counts and all.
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
  kermitFast = !(data[0] & 2);
  ShortStr ours;
  MakeSendInitFor((data[0] & 1) ? 7 : 8, ours);
  Check(ours.size() == (kermitFast ? 13 : 7), "our Send-Init is 7 characters, 13 in the fast mode");
  const size_t initLength = data[1] % 24;
  const size_t take = initLength < size - 2 ? initLength : size - 2;
  const ShortStr theirs(std::string_view(reinterpret_cast<const char*>(data + 2), take));
  if (data[0] & 4) {
    ParsePartnerSendInitFor((data[0] & 1) ? 7 : 8, theirs);
    ShortStr answer;
    MakeSendInitAnswer(answer);
    Check(answer.size() == (kermitParams.extended ? 13 : 7), "our answer: 7 characters, or 13");
  } else {
    ParseSendInit(theirs);
  }
  Check(kermitParams.extended == (kermitFast && take >= 10), "extended only past CAPAS");
  // The encoder is the sending side's, which settles the partner's fields first.
  SettleSendParams();
  StartAgreedBlockCheck();
  const uint8_t* file = data + 2 + take;
  const size_t fileSize = size - 2 - take;
  const bool extended = kermitParams.extended;
  const int limit = extended ? DataFieldRoom() - 4 : DataFieldLimit();
  uint8_t identity[256];
  for (int i = 0; i < 256; i++) identity[i] = uint8_t(i);
  const bool sameQuote = kermitParams.theirQuote == kermitParams.myQuote;
  const bool sanePrefix = !kermitParams.eighthBitQuoting || kermitParams.eighthBitPrefix == '&';
  size_t pos = 0;
  while (pos < fileSize) {
    static KermitData field;
    field.clear();
    const size_t start = pos;
    while (pos < fileSize && field.size() < limit) {
      // Runs as the sender reads them: only with repeat counts agreed.
      size_t run = 1;
      while (kermitParams.repeatPrefix && pos + run < fileSize && run < 94 &&
             file[pos + run] == file[pos])
        run++;
      EncodeFileRun(file[pos], int(run), field);
      pos += run;
    }
    Check(field.size() <= (extended ? DataFieldRoom() : limit + 2),
          "a field within what the packet carries");
    if (kermitParams.eighthBitQuoting)
      for (int i = 1; i <= field.size(); i++) Check(field[i] < 0x80, "7-bit characters only");
    for (int i = 1; i <= field.size(); i++)
      Check((field[i] & 0x7F) >= 32, "no control character on the line");
    if (!sameQuote || !sanePrefix) continue;
    std::string out;
    int n = DecodeDataBytes(field, identity, out);
    Check(size_t(n) == pos - start && std::memcmp(out.data(), file + start, size_t(n)) == 0,
          "the bytes come back as they were");
  }
  return 0;
}
