// The attribute ("A") packet of a file: what we announce of a file we send (its type, date
// and size) and what we take of the partner's (the size for the progress row, the date for
// the received file). Its data is a run of TAG, tochar(length), value; it is not prefixed.
#pragma once
#include <cstdint>

#include "kermit/packet.h"

struct FileAttributes {
  int64_t size = -1;      // bytes; -1 when not announced
  int64_t unixTime = -1;  // the file's date, local time read as such; -1 when not announced
};

// Type ("A" text, "B8" binary), date ("yyyymmdd hh:mm:ss" local time, left out when
// unixTime is -1), size in K rounded up, and the exact size.
void MakeAttributes(uint64_t size, int64_t unixTime, bool text, KermitData& data);
// The size (exact, else in K) and date of the partner's packet; unknown tags are skipped,
// a damaged one ends the reading.
void ParseAttributes(const KermitData& data, FileAttributes& attributes);
