#include "kermit/packet.h"

#include <array>

KermitParams kermitParams;
bool kermitFast = true;

namespace {
// Nothing beyond the classic subset is agreed.
void ForgetAgreement() {
  KermitParams& p = kermitParams;
  p.extended = false;
  p.agreedBlockCheck = 1;
  p.repeatPrefix = 0;
  p.longPackets = false;
  p.theirLongMax = 0;
  p.window = 1;
  p.attributes = false;
  p.timeOutMs = 0;
}
}  // namespace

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
  p.blockCheck = 1;
  ForgetAgreement();
}

namespace {

// What we put in QBIN: on a 7-bit line we ask for 8th-bit prefixing, on an 8-bit line we
// only agree to it.
uint8_t OurQbin(int dataBits) { return dataBits == 7 ? '&' : 'Y'; }
int lastDataBits = 8;       // the line our last Send-Init (or answer) was made for
uint8_t answerCheck = '1';  // the CHKT of our answer to the partner's Send-Init

constexpr int kOurCapas = kCapasLong | kCapasWindows | kCapasAttributes;

void ClassicSendInit(int dataBits, ShortStr& data) {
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

void AppendExtensions(uint8_t check, ShortStr& data) {
  data.Append(char(check));
  data.Append(char(kOurRepeatPrefix));
  data.Append(char(KermitToChar(kOurCapas)));
  data.Append(char(KermitToChar(kKermitMaxWindow)));
  data.Append(char(KermitToChar(kOurLongMax / 95)));
  data.Append(char(KermitToChar(kOurLongMax % 95)));
}

// A prefix we may use for repeat counts: printable, and none of the other prefixes.
bool UsableRepeatPrefix(uint8_t c) {
  const KermitParams& p = kermitParams;
  const bool printable = (c >= 33 && c <= 62) || (c >= 96 && c <= 126);
  return printable && c != p.theirQuote && c != p.myQuote &&
         !(p.eighthBitQuoting && c == p.eighthBitPrefix) && c != '&';
}

// The partner's extension fields against ours (ourCheck: the CHKT we sent or answer with).
// Each side announces its own abilities; both apply the same rules to the pair.
void AgreeExtensions(const ShortStr& d, uint8_t ourCheck) {
  KermitParams& p = kermitParams;
  const int n = d.size();
  // A partner that stops before CAPAS gets the classic subset, whatever CHKT and REPT say.
  p.extended = kermitFast && n >= 10;
  if (!p.extended) return;
  p.agreedBlockCheck = d[8] == ourCheck ? uint8_t(ourCheck - '0') : 1;
  p.repeatPrefix = d[9] == kOurRepeatPrefix && UsableRepeatPrefix(d[9]) ? d[9] : 0;
  int pos = 10;
  const int capas = KermitUnChar(d[pos]);
  while (pos < n && (KermitUnChar(d[pos]) & kCapasContinues)) pos++;
  pos++;  // WINDO follows the last CAPAS byte
  const int windo = pos <= n ? KermitUnChar(d[pos]) : 0;
  const int longMax = pos + 2 <= n ? KermitUnChar(d[pos + 1]) * 95 + KermitUnChar(d[pos + 2]) : 0;
  if ((capas & kCapasWindows) && windo > 1)
    p.window = windo < kKermitMaxWindow ? windo : kKermitMaxWindow;
  // Without MAXLX a partner may take no more than its MAXL (G-Kermit's "-e 94" sets the
  // bit alone): extended packets only to one that names a length beyond a normal packet's.
  if ((capas & kCapasLong) && longMax > kKermitMaxPacket) {
    p.longPackets = true;
    p.theirLongMax = longMax < kKermitMaxLong ? longMax : kKermitMaxLong;
  }
  p.attributes = (capas & kCapasAttributes) != 0;
  if (p.theirTime > 0) p.timeOutMs = (p.theirTime < 95 ? p.theirTime : 94) * 1000;
}

void ParseClassicFields(const ShortStr& data) {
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
  // What the previous Send-Inits agreed ends here; this one agrees anew.
  ForgetAgreement();
}

constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (int i = 0; i < 256; i++) {
    uint16_t crc = uint16_t(i);
    for (int k = 0; k < 8; k++)
      crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0x8408) : uint16_t(crc >> 1);
    table[size_t(i)] = crc;
  }
  return table;
}
constexpr std::array<uint16_t, 256> crcTable = MakeCrcTable();

}  // namespace

void MakeSendInitFor(int dataBits, ShortStr& data) {
  ClassicSendInit(dataBits, data);
  if (kermitFast) AppendExtensions(kOurBlockCheck, data);
}

void MakeSendInitAnswer(ShortStr& data) {
  ClassicSendInit(lastDataBits, data);
  if (kermitParams.extended) AppendExtensions(answerCheck, data);
}

void ParseSendInit(const ShortStr& data) {
  ParseClassicFields(data);
  AgreeExtensions(data, kOurBlockCheck);
}

void ParsePartnerSendInitFor(int dataBits, const ShortStr& data) {
  lastDataBits = dataBits;
  ParseClassicFields(data);
  // We answer with the partner's block check when we have it.
  const uint8_t asked = data.size() >= 8 ? data[8] : '1';
  answerCheck = asked >= '1' && asked <= '3' ? asked : '1';
  AgreeExtensions(data, answerCheck);
}

void SettleSendParams() {
  KermitParams& p = kermitParams;
  if (p.theirEol == 0) p.theirEol = 13;
  // Written as it is, such a prefix would end the packet on the line, or make a quoted
  // control or an "&"-prefixed byte read as something else.
  const uint8_t q = p.theirQuote;
  const bool printable = (q >= 33 && q <= 62) || (q >= 96 && q <= 126);
  if (!printable || (p.eighthBitQuoting && q == '&')) p.theirQuote = '#';
  if (p.repeatPrefix && !UsableRepeatPrefix(p.repeatPrefix)) p.repeatPrefix = 0;
}

void StartAgreedBlockCheck() { kermitParams.blockCheck = kermitParams.agreedBlockCheck; }

void BeginTransaction() { kermitParams.blockCheck = 1; }

void BlockCheckSum::Add(uint8_t b) {
  sum += b;
  crc = uint16_t((crc >> 8) ^ crcTable[(crc ^ b) & 0xFF]);
}

void BlockCheckSum::Add(const uint8_t* bytes, size_t count) {
  uint32_t s = sum;
  uint16_t c = crc;
  for (size_t i = 0; i < count; i++) {
    s += bytes[i];
    c = uint16_t((c >> 8) ^ crcTable[(c ^ bytes[i]) & 0xFF]);
  }
  sum = s;
  crc = c;
}

int BlockCheckSum::Chars(int type, uint8_t* out) const {
  if (type == 2) {
    const uint32_t s = sum & 0xFFF;
    out[0] = KermitToChar(int((s >> 6) & 0x3F));
    out[1] = KermitToChar(int(s & 0x3F));
    return 2;
  }
  if (type == 3) {
    out[0] = KermitToChar((crc >> 12) & 0x0F);
    out[1] = KermitToChar((crc >> 6) & 0x3F);
    out[2] = KermitToChar(crc & 0x3F);
    return 3;
  }
  out[0] = KermitToChar(KermitCheck(uint16_t(sum)));
  return 1;
}

namespace {
// The MAXL a partner gave, as we can use it: blank is the protocol's default of 80; one too
// small for an encoded byte would end every file after its first empty packet; one above
// 94 cannot be written as a LEN character.
int UsableMaxLength() {
  int maxl = kermitParams.theirMaxLength;
  if (maxl == 0) maxl = 80;
  if (maxl < 10) maxl = 10;
  if (maxl > kKermitMaxPacket) maxl = kKermitMaxPacket;
  return maxl;
}
}  // namespace

size_t BuildPacket(char type, int seq, const KermitData& data, uint8_t* out) {
  const KermitParams& p = kermitParams;
  // A Send-Init or an Initialize keeps the single-character check: the partner has not
  // agreed another yet, or repeats the start because it lost our answer.
  const int check = type == 'S' || type == 'I' ? 1 : p.blockCheck;
  int n = data.size();
  const bool extended = p.longPackets && n > UsableMaxLength() - 2 - check;
  if (extended) {
    if (n > kKermitMaxLong - check) n = kKermitMaxLong - check;
  } else if (n > kKermitMaxPacket - 2 - check) {
    n = kKermitMaxPacket - 2 - check;
  }
  size_t k = 0;
  out[k++] = p.mark;
  out[k++] = KermitToChar(extended ? 0 : n + 2 + check);
  out[k++] = KermitToChar(seq & 63);
  out[k++] = uint8_t(type);
  if (extended) {
    out[k++] = KermitToChar((n + check) / 95);
    out[k++] = KermitToChar((n + check) % 95);
    uint16_t header = 0;
    for (size_t i = 1; i < k; i++) header = uint16_t(header + out[i]);
    out[k++] = KermitToChar(KermitCheck(header));
  }
  if (n != 0) std::memcpy(out + k, data.ch, size_t(n));
  k += size_t(n);
  BlockCheckSum sum;
  sum.Add(out + 1, k - 1);
  k += size_t(sum.Chars(check, out + k));
  out[k++] = p.theirEol;
  return k;
}

void EncodeFileByte(uint8_t b, KermitData& data) {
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
  // A prefix character in the data is itself prefixed, and stays as it is.
  const bool prefix = c == p.theirQuote || (p.repeatPrefix != 0 && c == p.repeatPrefix);
  if (c < 32 || c == 0x7F || prefix) {
    data.Append(char(p.theirQuote));
    if (!prefix) b ^= 0x40;
  }
  data.Append(char(b));
}

void EncodeFileRun(uint8_t b, int count, KermitData& data) {
  const KermitParams& p = kermitParams;
  KermitData one;
  EncodeFileByte(b, one);
  // A repeat count costs two characters: worth it from three bytes on, or for two bytes
  // whose encoding is three characters long.
  if (p.repeatPrefix != 0 && (count >= 3 || (count == 2 && one.size() >= 3))) {
    data.Append(char(p.repeatPrefix));
    data.Append(char(KermitToChar(count)));
    data.Append(one.view());
    return;
  }
  for (int i = 0; i < count; i++) data.Append(one.view());
}

int DataFieldLimit() { return UsableMaxLength() - 8; }

int DataFieldRoom() {
  const KermitParams& p = kermitParams;
  if (p.longPackets) return p.theirLongMax - p.blockCheck;
  return UsableMaxLength() - 2 - p.blockCheck;
}

int DecodeDataBytes(const KermitData& data, const uint8_t* table, std::string& out) {
  const KermitParams& p = kermitParams;
  const int n = data.size();
  const size_t before = out.size();
  int i = 1;
  // A prefix standing last in the field has nothing to act on: it is taken as itself.
  while (i <= n) {
    uint8_t c = data[i++];
    int count = 1;
    if (p.repeatPrefix != 0 && c == p.repeatPrefix && i + 1 <= n) {
      count = KermitUnChar(data[i++]);
      if (count < 0) count = 0;
      c = data[i++];
    }
    uint8_t top = 0;
    if (p.eighthBitQuoting && c == p.eighthBitPrefix && i <= n) {
      c = data[i++];
      top = 0x80;
    }
    if (c == p.myQuote && i <= n) {
      c = data[i++];
      const uint8_t low = c & 0x7F;
      const bool prefix = low == p.myQuote || c == p.eighthBitPrefix ||
                          (p.repeatPrefix != 0 && low == p.repeatPrefix);
      if (!prefix) c ^= 0x40;
    }
    out.append(size_t(count), char(table[uint8_t(c | top)]));
  }
  return int(out.size() - before);
}
