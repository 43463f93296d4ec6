// Any byte sequence through FeedChar, one byte a call. The first byte picks the start: bit 0
// the US ASCII base set, bit 1 a state block taken from the next 163 bytes (a damaged or
// foreign block, as a state file may bring), bit 2 the hold byte set for the first half,
// bit 3 the same bytes once more through FeedChars in runs of varying length, which must
// leave the same screen, cursor and work area.
// After every byte or run the engine must be inside its screen, region, queues and tables.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/charsets.h"
#include "engine/engine.h"
#include "engine/work_area.h"
#include "platform/video_memory.h"

namespace {

uint16_t printRequest, printFirstRow, printLastRow, noLocalEcho;
uint8_t hold, leftSet[4];

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "engine invariant broken: %s\n", what);
  std::abort();
}

void CheckInvariants() {
  Check(work.kursori_x >= 1 && work.kursori_x <= 80, "cursor column 1..80");
  Check(work.kursori_y >= 1 && work.kursori_y <= 25, "cursor row 1..25");
  Check(
      work.rullaus_alku >= 1 && work.rullaus_alku < work.rullaus_loppu && work.rullaus_loppu <= 24,
      "scrolling region 1..24, top above bottom");
  Check(unsaved.pending_start + unsaved.pending_count <= kScreenCells,
        "pending span inside the screen");
  Check(unsaved.reply_read <= unsaved.reply_count && unsaved.reply_count <= kReplyQueueSize,
        "reply queue");
  Check(unsaved.param_index <= kParamCount, "parameter index");
  Check(unsaved.plain_text_table == PlainTextTable(), "plain-text table up to date");
  Check(unsaved.plain_text_row == ShadowRowAt(work.kursori_y).cells, "plain-text row the cursor's");
  Check(unsaved.cursor_dirty == 0 && videoMemory.cursorX == work.kursori_x &&
            videoMemory.cursorY == work.kursori_y,
        "hardware cursor placed");
  if (hold == 0) Check(unsaved.pending_count == 0, "flushed when not held");
  bool rowSeen[kScreenRows] = {};
  for (uint8_t r : unsaved.row_of) {
    Check(r < kScreenRows && !rowSeen[r], "every shadow row on the screen once");
    rowSeen[r] = true;
  }
  for (const ShadowRow& row : unsaved.shadow_rows)
    for (uint8_t f : row.flags)
      Check(f == 0 || row.flagged, "a flagged cell's row is marked flagged");
}

// The engine as the program starts it, from the options byte and the block after it;
// returns how many bytes of data that took.
size_t Start(uint8_t options, const uint8_t* data, size_t size) {
  ResetEngine();
  InitEngine();
  SetHostVariables(printRequest, printFirstRow, printLastRow, noLocalEcho);
  printRequest = printFirstRow = printLastRow = noLocalEcho = 0;
  hold = 0;
  SetHoldFlag(leftSet, hold);
  if (options & 1)
    UseUsAscii();
  else
    UseFinnishAscii();
  if ((options & 2) && size >= sizeof(EngineStateBlock)) {
    EngineStateBlock block;
    std::memcpy(block.bytes, data, sizeof block.bytes);
    RestoreState(block);
    return sizeof block.bytes;
  }
  return 0;
}

void DrainReplies() {  // as terminal mode would
  uint16_t code;
  do NextInput(code);
  while (code != 0);
}

void FeedByteByByte(const uint8_t* data, size_t size, size_t heldUntil) {
  for (size_t i = 0; i < size; ++i) {
    hold = i < heldUntil;
    uint8_t c = data[i];
    FeedChar(c);
    CheckInvariants();
    if (unsaved.reply_count == kReplyQueueSize) DrainReplies();
  }
}

// Runs of 1 to 512 bytes, none across the end of the held part, so both roads see the
// hold byte change between the same two bytes.
void FeedInRuns(const uint8_t* data, size_t size, size_t heldUntil) {
  for (size_t i = 0; i < size;) {
    hold = i < heldUntil;
    size_t n = 1 + (uint32_t(i) * 2654435761u >> 7) % 512;
    n = std::min(n, (i < heldUntil ? heldUntil : size) - i);
    i += FeedChars(data + i, n);
    CheckInvariants();
    DrainReplies();
  }
}

struct Result {
  VideoMemory video;
  WorkArea work;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t options = size ? data[0] : 0;
  if (size) ++data, --size;
  size_t block = Start(options, data, size);
  data += block;
  size -= block;
  size_t heldUntil = (options & 4) ? size / 2 : 0;
  FeedByteByByte(data, size, heldUntil);
  if (options & 8) {
    static Result byByte;
    byByte = {videoMemory, work};
    Start(options, data - block, size + block);
    FeedInRuns(data, size, heldUntil);
    Check(std::memcmp(byByte.video.cells, videoMemory.cells, sizeof videoMemory.cells) == 0,
          "FeedChars leaves the screen FeedChar leaves");
    Check(
        byByte.video.cursorX == videoMemory.cursorX && byByte.video.cursorY == videoMemory.cursorY,
        "FeedChars leaves the cursor FeedChar leaves");
    Check(std::memcmp(&byByte.work, &work, sizeof work) == 0,
          "FeedChars leaves the work area FeedChar leaves");
  }
  return 0;
}
