// The terminal engine's call interface. The engine owns the 80 x 25 text screen: it
// interprets the host's bytes, keeps a shadow screen and flushes the changed span into
// videoMemory, translates keys and queues replies. Every other screen of the program draws
// through WriteTextAt, ReadScreen/WriteScreen and FeedString.
// None of these operations fails; out-of-range arguments are clamped.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/pstr.h"

// A length byte (162) and the 162 saved work bytes.
constexpr int kEngineStateBlockSize = 163;
struct EngineStateBlock {
  uint8_t bytes[kEngineStateBlockSize];
};

// A "far pointer" into a 64 KB block: bytes go to base[(offset + i) & 0xFFFF] and only the
// offset advances, modulo 65536 (the scrollback ring).
struct FarPtr {
  uint8_t* base = nullptr;
  uint16_t offset = 0;
};

void InitEngine();
void FeedString(const ShortStr& s);
void FeedChar(uint8_t& c);
// A run of bytes from the host, with the effect of one FeedChar for each (their results are
// not kept) but one flush and cursor update at the end. It stops after a byte that changes
// the host's printRequest word, so that the request (a print, the vector-graphics mode) is
// acted on before the next byte; returns the number of bytes taken.
size_t FeedChars(const uint8_t* bytes, size_t count);
void WriteTextAt(uint16_t x, uint16_t y, uint16_t attr, const ShortStr& s, uint16_t leaveCursor);
void ReadScreen(uint16_t* cells, uint16_t count, uint16_t x, uint16_t y);
void WriteScreen(const uint16_t* cells, uint16_t count, uint16_t x, uint16_t y);
void ReadCellAtCursor(uint16_t& cell);
void GetCursor(uint16_t& x, uint16_t& y);
void SetCursorShape(uint16_t top, uint16_t bottom);
void SaveState(EngineStateBlock& block);
void RestoreState(const EngineStateBlock& block);
void SetUpdateStyle(uint16_t style);
void UseUsAscii();
void UseFinnishAscii();
void SetHostVariables(uint16_t& printRequest, uint16_t& printFirstRow, uint16_t& printLastRow,
                      uint16_t& noLocalEcho);
void SetHoldFlag(uint8_t (&leftSet)[4], uint8_t& hold);
void SetScrollSave(FarPtr& linePtr, uint16_t enable);
void SetLineReport(uint16_t speed, uint8_t dataBits, uint8_t parity, uint8_t stopBits);
// The KBD.ZNT image (validated by its loader; the engine still never reads outside size).
void SetKeyTable(const uint8_t* table, size_t size);
void SetHotKey(uint16_t key, uint16_t replacement, uint8_t& hit);
void QueueReply(const ShortStr& s);
void NextInput(uint16_t& code);
void PollKey(uint16_t& key);
