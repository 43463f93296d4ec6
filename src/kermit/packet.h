// The Kermit packet layer: one packet format with the single-character checksum, control
// prefixing, optional 8th-bit prefixing and a fixed Send-Init. Packets go out whole
// through the serial driver and come in from its receive ring; while waiting for a byte the
// keyboard is polled, so ALT-X stops a transfer at any point.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/pstr.h"

struct BufferedFile;

// The result word of the receive operations and of the transfers.
using KermitStatus = int16_t;
constexpr KermitStatus kKermitOk = 0;
constexpr KermitStatus kKermitCarriageReturn = 1;  // a CR (or a NUL terminator) inside a packet
constexpr KermitStatus kKermitTimeOut = -1;
constexpr KermitStatus kKermitBadCheck = -2;       // also a LEN that announces no room for SEQ..CHECK
constexpr KermitStatus kKermitLineLost = -3;       // the line is down: nothing more can come
constexpr KermitStatus kKermitAborted = 3;
constexpr KermitStatus kKermitAltX = 0x2D00;       // the key word of ALT-X

struct KermitParams {
  uint8_t mark = 1;
  uint8_t myPadChar = 0;
  uint8_t myEol = 13;
  uint8_t myQuote = '#';
  int16_t theirMaxLength = 30;
  uint8_t theirEol = 13;
  uint8_t theirQuote = '#';
  // Decoded from the partner's Send-Init for completeness; we never pad and our time-out
  // does not change.
  int16_t theirTime = 80;
  int16_t theirPadCount = 0;
  uint8_t theirPadChar = 32;
  // Survive KermitInitParams: only a partner's Send-Init with a QBIN field changes them.
  bool eighthBitQuoting = false;
  uint8_t eighthBitPrefix = '&';
};
extern KermitParams kermitParams;

// Empty polls of the receive ring before a byte counts as timed out. Each empty poll waits
// up to 1 ms for a key or a byte, so this is about the 10 seconds our Send-Init announces.
constexpr int kKermitPollLimit = 10000;

// The longest packet we accept (our MAXL) and the longest we build: LEN must stay a
// printable character.
constexpr int kKermitMaxPacket = 94;

inline uint8_t KermitToChar(int x) { return uint8_t(x + 32); }
inline int KermitUnChar(uint8_t c) { return int(c) - 32; }
inline uint8_t KermitCtl(uint8_t c) { return c ^ 0x40; }
// The single-character checksum over a 16-bit sum of LEN, SEQ, TYPE and DATA.
inline uint8_t KermitCheck(uint16_t sum) { return uint8_t((sum + ((sum & 0xC0) >> 6)) & 0x3F); }

void KermitInitParams();

// Our Send-Init data field for a line of dataBits data bits: exactly 7 characters.
void MakeSendInitFor(int dataBits, ShortStr& data);
// The same for the line in use (Settings' dataBits).
void MakeSendInit(ShortStr& data);
// Takes the partner's parameters from its Send-Init (or the acknowledgement of ours).
void ParseSendInit(const ShortStr& data);
// The sending side's reading of what ParseSendInit took: a terminator of 0 becomes CR, and
// a QCTL that cannot prefix our data (0, a control or 8-bit character, one of the
// characters a prefixed control becomes, or our 8th-bit "&" while that is in force)
// becomes "#".
void SettleSendParams();

// Builds the whole packet, MARK to terminator, into out (room for kKermitMaxPacket + 3
// bytes); returns its length. A data field longer than a packet can carry is cut.
size_t BuildPacket(char type, int seq, const ShortStr& data, uint8_t* out);

// Appends the encoding of one file byte (already through the conversion table) to data:
// 8th-bit prefix, control prefix, as the current parameters say. Adds 1 to 3 characters.
void EncodeFileByte(uint8_t b, ShortStr& data);
// The data field fills while its length is below this (MAXL - 8): at most MAXL - 6 characters.
int DataFieldLimit();
// Decodes a data field into out (at most data.size() bytes), each byte put through table;
// returns the number of bytes.
int DecodeDataBytes(const ShortStr& data, const uint8_t* table, uint8_t* out);

// --- Over the line ---

// Takes one byte from the receive ring, polling the keyboard while the ring is empty.
// status: 0, 1 when b is stopByte, -1 after kKermitPollLimit empty polls, ALT-X, or
// kKermitLineLost at once when the line is down and everything it brought has been taken.
void KermitGetByte(uint8_t stopByte, uint8_t& b, KermitStatus& status, uint8_t mask);
// Where ReceivePacketFrom takes its bytes: KermitGetByte on the line (mask FFh); a fuzzer
// or a test may give another source.
using KermitByteSource = void (*)(uint8_t stopByte, uint8_t& b, KermitStatus& status);
void ReceivePacketFrom(KermitByteSource source, char& type, int16_t& seq, ShortStr& data,
                       KermitStatus& status);
// Waits for and reads one packet; the type goes on the screen in lower case. On a status
// other than 0 the type is blank and data is not to be used.
void ReceivePacket(char& type, int16_t& seq, ShortStr& data, KermitStatus& status);
// The type letter on the screen, then the packet on the line.
void SendPacket(char type, int16_t seq, const ShortStr& data);
// Encodes the next bytes of the file (through conversionTable) into one data field; empty
// when the file is finished. failed: the file could not be read (the notice was shown).
void FillDataField(BufferedFile& f, ShortStr& data, bool& failed);
// Decodes one data field (through conversionTable) into the receive file. failed: a write
// failed (the notice was shown).
void DecodeDataField(const ShortStr& data, BufferedFile& f, bool& failed);
// "VIRHE: " on row 23 and the message on row 24; the cursor stays where it was.
void ShowKermitError(const ShortStr& message);
