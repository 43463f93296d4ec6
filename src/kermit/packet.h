// The Kermit packet layer. The classic subset: one packet format with the single-character
// checksum, control prefixing, optional 8th-bit prefixing and a fixed 7-character
// Send-Init. The fast mode adds what the protocol's Send-Init negotiates (block checks 2
// and 3, repeat counts, long packets, sliding windows, attribute packets), each used only
// when both sides agree: a peer whose Send-Init ends before CAPAS gets the classic subset
// byte for byte. Packets go out whole through the serial driver and come in from its
// receive ring; while waiting for a byte the keyboard is polled, so ALT-X stops a transfer
// at any point.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/pstr.h"

struct BufferedFile;

// The result word of the receive operations and of the transfers (16 bits, with the values
// the program has always given them).
enum class KermitStatus : int16_t {
  kOk = 0,
  kCarriageReturn = 1,  // the stop byte came: a CR (or a NUL terminator) inside a packet
  kNotStarted = 1,      // StartHostKermit: ALT-X stopped the host's start-up
  kTimeOut = -1,
  kBadCheck = -2,  // also a length that leaves no room for the fields
  kLineLost = -3,  // the line is down: nothing more can come
  kAborted = 3,
  kAltX = 0x2D00,  // ALT-X (the value of its key word)
};

// The longest normal packet (MAXL): LEN must stay a printable character.
constexpr int kKermitMaxPacket = 94;
// The longest extended packet: LENX (data and check) is two base-95 digits.
constexpr int kKermitMaxLong = 94 * 95 + 94;
// A data field: at most what an extended packet carries.
constexpr int kKermitMaxData = kKermitMaxLong;
// A whole packet on the wire: MARK, the extended header, data and check, terminator.
constexpr int kKermitMaxWire = 1 + 6 + kKermitMaxLong + 1;
// Sliding windows: W must stay below half the 64 sequence numbers.
constexpr int kKermitMaxWindow = 31;

// A packet's data field: ShortStr's 1-based bytes, long enough for an extended packet.
struct KermitData {
  int len = 0;
  uint8_t ch[kKermitMaxData];

  KermitData() = default;
  KermitData(std::string_view s) { Assign(s); }
  KermitData(const ShortStr& s) { Assign(s.view()); }
  KermitData(const char* s) { Assign(std::string_view(s)); }
  KermitData(const KermitData& o) : len(o.len) { std::memcpy(ch, o.ch, size_t(o.len)); }
  KermitData& operator=(const KermitData& o) {
    len = o.len;
    std::memcpy(ch, o.ch, size_t(o.len));
    return *this;
  }
  int size() const { return len; }
  bool empty() const { return len == 0; }
  void clear() { len = 0; }
  uint8_t& operator[](int pos1) { return ch[pos1 - 1]; }
  uint8_t operator[](int pos1) const { return ch[pos1 - 1]; }
  std::string_view view() const { return {reinterpret_cast<const char*>(ch), size_t(len)}; }
  std::string str() const { return std::string(view()); }
  // As a ShortStr (a name, a message): cut to 255 bytes.
  ShortStr Short() const { return ShortStr(view()); }
  void Assign(std::string_view s) {
    len = int(s.size() > size_t(kKermitMaxData) ? kKermitMaxData : s.size());
    if (len != 0) std::memcpy(ch, s.data(), size_t(len));
  }
  bool Append(std::string_view s) {
    const size_t room = size_t(kKermitMaxData - len);
    const size_t n = s.size() < room ? s.size() : room;
    if (n != 0) std::memcpy(ch + len, s.data(), n);
    len += int(n);
    return n == s.size();
  }
  bool Append(char c) {
    if (len >= kKermitMaxData) return false;
    ch[len++] = uint8_t(c);
    return true;
  }
  bool operator==(const KermitData& o) const { return view() == o.view(); }
  bool operator==(std::string_view s) const { return view() == s; }
};

struct KermitParams {
  uint8_t mark = 1;
  uint8_t myPadChar = 0;
  uint8_t myEol = 13;
  uint8_t myQuote = '#';
  int16_t theirMaxLength = 30;
  uint8_t theirEol = 13;
  uint8_t theirQuote = '#';
  // The partner's TIME: the fast path's time-out. We never pad.
  int16_t theirTime = 80;
  int16_t theirPadCount = 0;
  uint8_t theirPadChar = 32;
  // Survive KermitInitParams: only a partner's Send-Init with a QBIN field changes them.
  bool eighthBitQuoting = false;
  uint8_t eighthBitPrefix = '&';

  // --- What the Send-Inits agreed beyond the classic subset (all off for a classic peer) ---
  // The fast mode is on and the partner's Send-Init reached CAPAS.
  bool extended = false;
  // The block check in force (1, 2 or 3), and the one agreed, in force from the packet
  // after the Send-Init and its acknowledgement.
  uint8_t blockCheck = 1;
  uint8_t agreedBlockCheck = 1;
  uint8_t repeatPrefix = 0;  // 0: no repeat counts
  bool longPackets = false;
  int theirLongMax = 0;  // the partner's MAXLX: the longest extended packet we send it
  int window = 1;
  bool attributes = false;
  // 0: the time-out is the poll count; otherwise milliseconds on the clock.
  int timeOutMs = 0;
};
extern KermitParams kermitParams;

// The fast mode (the default) offers the extensions; the classic mode sends exactly the
// classic 7-character Send-Init. Not stored in the state file.
extern bool kermitFast;

// Empty polls of the receive ring before a byte counts as timed out. Each empty poll waits
// up to 1 ms for a key or a byte, so this is about the 10 seconds our Send-Init announces.
constexpr int kKermitPollLimit = 10000;

// What our Send-Init offers in the fast mode.
constexpr uint8_t kOurBlockCheck = '3';
constexpr uint8_t kOurRepeatPrefix = '~';
constexpr int kCapasContinues = 1, kCapasLong = 2, kCapasWindows = 4, kCapasAttributes = 8;
constexpr int kOurLongMax = kKermitMaxLong - 1;  // C-Kermit sends one byte more than asked

inline uint8_t KermitToChar(int x) { return uint8_t(x + 32); }
inline int KermitUnChar(uint8_t c) { return int(c) - 32; }
inline uint8_t KermitCtl(uint8_t c) { return c ^ 0x40; }
// The single-character checksum over a 16-bit sum of LEN, SEQ, TYPE and DATA.
inline uint8_t KermitCheck(uint16_t sum) { return uint8_t((sum + ((sum & 0xC0) >> 6)) & 0x3F); }
// A packet's block check, taken as its bytes come (LEN to the last data byte): type 1 the
// single-character checksum, 2 the 12-bit sum in two characters, 3 the 16-bit CRC
// (x^16+x^12+x^5+1, low bit first, from 0) in three.
struct BlockCheckSum {
  uint32_t sum = 0;
  uint16_t crc = 0;
  void Add(uint8_t b);
  void Add(const uint8_t* bytes, size_t count);
  // The check characters of type into out; returns their count.
  int Chars(int type, uint8_t* out) const;
};

void KermitInitParams();

// Our Send-Init data field for a line of dataBits data bits: in the classic mode exactly 7
// characters; in the fast mode followed by CHKT, REPT, CAPAS, WINDO, MAXLX1 and MAXLX2.
void MakeSendInitFor(int dataBits, ShortStr& data);
// The same for the line in use (Settings' dataBits).
void MakeSendInit(ShortStr& data);
// Our answer to the partner's Send-Init (the data of its acknowledgement): the classic 7
// characters to a partner whose Send-Init ends before CAPAS, and its block check where we
// have it.
void MakeSendInitAnswer(ShortStr& data);
// Takes the partner's parameters from the acknowledgement of our Send-Init, and what the
// two agree on.
void ParseSendInit(const ShortStr& data);
// The same from the partner's own Send-Init, which we answer with MakeSendInitAnswer, on a
// line of dataBits data bits.
void ParsePartnerSendInitFor(int dataBits, const ShortStr& data);
// The same for the line in use.
void ParsePartnerSendInit(const ShortStr& data);
// The sending side's reading of what ParseSendInit took: a terminator of 0 becomes CR, and
// a QCTL that cannot prefix our data (0, a control or 8-bit character, one of the
// characters a prefixed control becomes, or our 8th-bit "&" while that is in force)
// becomes "#".
void SettleSendParams();
// The agreed block check goes into force (after the Send-Init's acknowledgement).
void StartAgreedBlockCheck();
// A transaction starts (or a Finish is sent) with the single-character check, whatever the
// previous one agreed.
void BeginTransaction();

// Builds the whole packet, MARK to terminator, into out (room for kKermitMaxWire bytes)
// with the block check in force; returns its length. A data field longer than a packet can
// carry is cut.
size_t BuildPacket(char type, int seq, const KermitData& data, uint8_t* out);

// Appends the encoding of one file byte (already through the conversion table) to data:
// 8th-bit prefix, control prefix, as the current parameters say. Adds 1 to 3 characters.
void EncodeFileByte(uint8_t b, KermitData& data);
// The same for count (1..94) such bytes in a row: a repeat count where that is shorter.
void EncodeFileRun(uint8_t b, int count, KermitData& data);
// Classic: the data field fills while its length is below this (MAXL - 8), so it holds at
// most MAXL - 6 characters.
int DataFieldLimit();
// Extended: the most characters a data field may hold in a packet to the partner.
int DataFieldRoom();
// Decodes a data field, each byte put through table, onto the end of out; returns the
// number of bytes.
int DecodeDataBytes(const KermitData& data, const uint8_t* table, std::string& out);

// --- Over the line ---

// Takes one byte from the receive ring, polling the keyboard while the ring is empty.
// status: kOk, kCarriageReturn when b is stopByte, kTimeOut after kKermitPollLimit empty
// polls (or timeOutMs on the clock), kAltX, or kLineLost at once when the line is down and
// everything it brought has been taken.
void KermitGetByte(uint8_t stopByte, uint8_t& b, KermitStatus& status, uint8_t mask);
// Throws away what the line brings until it has been quiet for quietMs, for at most
// longestMs or until the line is down; false when ALT-X stopped it.
bool ReadLineUntilQuiet(int quietMs, int longestMs);
// Where ReceivePacketFrom takes its bytes: KermitGetByte on the line (mask FFh); a fuzzer
// or a test may give another source.
using KermitByteSource = void (*)(uint8_t stopByte, uint8_t& b, KermitStatus& status);
void ReceivePacketFrom(KermitByteSource source, char& type, int16_t& seq, KermitData& data,
                       KermitStatus& status);
// Waits for and reads one packet; the type goes on the screen in lower case. On a status
// other than 0 the type is blank and data is not to be used; seq is -1, but for a bad
// check of an extended packet whose header check held: then it is that packet's number.
// Our own packet echoed by the line is skipped.
void ReceivePacket(char& type, int16_t& seq, KermitData& data, KermitStatus& status);
// The type letter on the screen, then the packet on the line.
void SendPacket(char type, int16_t seq, const KermitData& data);
// Starts reading a new file for FillDataField.
void BeginFillData();
// Encodes the next bytes of the file (through conversionTable) into one data field; empty
// when the file is finished. failed: the file could not be read (the notice was shown).
void FillDataField(BufferedFile& f, KermitData& data, bool& failed);
// Decodes one data field (through conversionTable) into the receive file. failed: a write
// failed (the notice was shown).
void DecodeDataField(const KermitData& data, BufferedFile& f, bool& failed);
// "VIRHE: " on row 23 and the message on row 24; the cursor stays where it was.
void ShowKermitError(const ShortStr& message);
