#include "kermit/packet.h"

KermitParams kermitParams;

void KermitInitParams() {
  KermitParams& p = kermitParams;
  p.mark = 1;
  p.myPadChar = 0;
  p.myEol = 13;
  p.myQuote = '#';
  p.theirMaxLength = 30;
  p.theirEol = 13;
  p.theirQuote = '#';
  p.theirTime = 80;
  p.theirPadCount = 0;
  p.theirPadChar = 32;
}

namespace {
// What we put in QBIN: on a 7-bit line we ask for 8th-bit prefixing, on an 8-bit line we
// only agree to it.
uint8_t OurQbin(int dataBits) { return dataBits == 7 ? '&' : 'Y'; }
int lastDataBits = 8;  // the line our last Send-Init was made for
}  // namespace

void MakeSendInitFor(int dataBits, ShortStr& data) {
  const KermitParams& p = kermitParams;
  lastDataBits = dataBits;
  data.clear();
  data.Append(char(KermitToChar(kKermitMaxPacket)));
  data.Append(char(KermitToChar(10)));
  data.Append(char(KermitToChar(0)));
  data.Append(char(KermitCtl(p.myPadChar)));
  data.Append(char(KermitToChar(p.myEol)));
  data.Append(char(p.myQuote));
  data.Append(char(OurQbin(dataBits)));
}

void ParseSendInit(const ShortStr& data) {
  KermitParams& p = kermitParams;
  const int n = data.size();
  // A field the partner left out keeps its start value instead of whatever stood there.
  if (n >= 1) p.theirMaxLength = int16_t(KermitUnChar(data[1]));
  if (n >= 2) p.theirTime = int16_t(KermitUnChar(data[2]));
  if (n >= 3) p.theirPadCount = int16_t(KermitUnChar(data[3]));
  if (n >= 4) p.theirPadChar = KermitCtl(data[4]);
  if (n >= 5) p.theirEol = uint8_t(KermitUnChar(data[5]));
  if (n >= 6) p.theirQuote = data[6];
  if (n > 6) {
    const uint8_t q = data[7];
    if (q == 'Y' && OurQbin(lastDataBits) == '&') {
      // "Y" agrees to the prefix we asked for; without it every byte above 7Fh would be
      // cut to 7 bits on the line.
      p.eighthBitQuoting = true;
      p.eighthBitPrefix = '&';
    } else if (q == 'Y' || q == 'N') {
      p.eighthBitQuoting = false;
      p.eighthBitPrefix = p.myQuote;
    } else {
      p.eighthBitQuoting = true;
      p.eighthBitPrefix = q;
    }
  } else {
    p.eighthBitPrefix = '&';
  }
}

void SettleSendParams() {
  KermitParams& p = kermitParams;
  if (p.theirEol == 0) p.theirEol = 13;
  // Written as it is, such a prefix would end the packet on the line, or make a quoted
  // control or an "&"-prefixed byte read as something else.
  const uint8_t q = p.theirQuote;
  const bool printable = (q >= 33 && q <= 62) || (q >= 96 && q <= 126);
  if (!printable || (p.eighthBitQuoting && q == '&')) p.theirQuote = '#';
}

size_t BuildPacket(char type, int seq, const ShortStr& data, uint8_t* out) {
  const int n = data.size() > kKermitMaxPacket - 3 ? kKermitMaxPacket - 3 : data.size();
  size_t k = 0;
  out[k++] = kermitParams.mark;
  out[k++] = KermitToChar(n + 3);
  out[k++] = KermitToChar(seq & 63);
  out[k++] = uint8_t(type);
  for (int i = 1; i <= n; i++) out[k++] = data[i];
  uint16_t sum = 0;
  for (size_t i = 1; i < k; i++) sum = uint16_t(sum + out[i]);
  out[k++] = KermitToChar(KermitCheck(sum));
  out[k++] = kermitParams.theirEol;
  return k;
}

void EncodeFileByte(uint8_t b, ShortStr& data) {
  const KermitParams& p = kermitParams;
  const uint8_t c = b & 0x7F;
  if (p.eighthBitQuoting) {
    if (b & 0x80) {
      b = c;
      // Always "&", the prefix we ask for, even when the partner named another.
      data.Append('&');
      if (b == 0x7F) {
        data.Append(char(b));
        return;
      }
    }
    if (b == '&') data.Append(char(p.theirQuote));
  }
  if (c < 32 || c == 0x7F || c == p.theirQuote) {
    data.Append(char(p.theirQuote));
    if (c != p.theirQuote) b ^= 0x40;
  }
  data.Append(char(b));
}

int DataFieldLimit() {
  // A MAXL of blank means the protocol's default of 80; a MAXL too small for one encoded
  // byte would end every file after its first empty packet, and one above 94 cannot be
  // written as a LEN character.
  int maxl = kermitParams.theirMaxLength;
  if (maxl == 0) maxl = 80;
  if (maxl < 10) maxl = 10;
  if (maxl > kKermitMaxPacket) maxl = kKermitMaxPacket;
  return maxl - 8;
}

int DecodeDataBytes(const ShortStr& data, const uint8_t* table, uint8_t* out) {
  const KermitParams& p = kermitParams;
  const int n = data.size();
  int count = 0;
  int i = 1;
  // A prefix standing last in the field has nothing to act on: it is taken as itself.
  while (i <= n) {
    uint8_t c = data[i++];
    uint8_t top = 0;
    if (p.eighthBitQuoting && c == p.eighthBitPrefix && i <= n) {
      c = data[i++];
      top = 0x80;
    }
    if (c == p.myQuote && i <= n) {
      c = data[i++];
      if ((c & 0x7F) != p.myQuote && c != p.eighthBitPrefix) c ^= 0x40;
    }
    out[count++] = table[uint8_t(c | top)];
  }
  return count;
}
