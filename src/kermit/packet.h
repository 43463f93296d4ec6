// The Kermit packet layer: one packet format with the single-character checksum, control
// prefixing, optional 8th-bit prefixing and a fixed Send-Init. Packets go out byte by byte
// through the serial driver and come in from its receive ring; while waiting for a byte the
// keyboard is polled, so ALT-X stops a transfer at any point.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/pstr.h"

// The result word of the receive operations and of the transfers.
using KermitStatus = int16_t;
constexpr KermitStatus kKermitOk = 0;
constexpr KermitStatus kKermitCarriageReturn = 1;  // a CR (or a NUL terminator) inside a packet
constexpr KermitStatus kKermitTimeOut = -1;
constexpr KermitStatus kKermitBadCheck = -2;       // also a LEN that announces no room for SEQ..CHECK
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
