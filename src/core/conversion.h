// Character conversion between the PC (code page 437) and the host (7-bit national ASCII
// or DEC Multinational): the pair in force, the four built-in pairs and the one 256-byte
// table that every text transfer applies. Whoever needs a direction builds it just before
// use; binary transfers build it from two empty strings, the identity.
#pragma once
#include <cstdint>

#include "common/pstr.h"

struct ConversionTable {
  uint8_t map[256];
  uint8_t operator[](uint8_t b) const { return map[b]; }
};
extern ConversionTable conversionTable;

// The table in which byte from[i] becomes to[i]; the first occurrence of a repeated from
// character wins, and a blank always stays a blank. Only from's length counts; a to that
// is shorter leaves the rest of from unchanged.
ConversionTable TransferTable(const ShortStr& from, const ShortStr& to);
// The same into conversionTable.
void BuildTransferTable(const ShortStr& from, const ShortStr& to);
// The built-in pair of mode '1'..'4' into pc/host; false (nothing changed) for other modes.
bool BuiltInPair(char mode, ShortStr& pc, ShortStr& host);
// '1'..'4' set savedState's pairPc/pairHost to that built-in pair, other modes keep the
// pair; then the table is built in the PC-to-host direction.
void SelectBuiltInPair(char mode);
