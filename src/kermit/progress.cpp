/*
 * Times the current file and turns its byte count into one row of text for the screen and the
 * report callback. BeginTransferProgress must come first for a file, since elapsed time and
 * throttling both run from its stamps. The counts themselves live in transferState, which the
 * transfer code updates.
 */
#include "kermit/progress.h"

#include <chrono>
#include <cstdio>

#include "core/ui.h"
#include "engine/engine.h"
#include "kermit/transfer_state.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kUpdateEvery = std::chrono::milliseconds(250);

Clock::time_point fileStart, lastShown;

// Bytes a second as the row shows them: "t/s" below 10,000, "kt/s" below 10 million.
std::string Rate(double bytesPerSecond) {
  char text[32];
  if (bytesPerSecond < 10000) {
    std::snprintf(text, sizeof text, "%.0f t/s", bytesPerSecond);
  } else if (bytesPerSecond < 10e6) {
    // 10,000 bytes a second shows as "10 kt/s" (9.77 rounded).
    std::snprintf(text, sizeof text, "%.0f kt/s", bytesPerSecond / 1024);
  } else {
    std::snprintf(text, sizeof text, "%.1f Mt/s", bytesPerSecond / (1024 * 1024));
  }
  return text;
}

std::string Duration(double seconds) {
  // Rounds to the nearest second: 59.6 becomes 60 and shows as "1:00".
  const long s = long(seconds + 0.5);
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  }
  return text;
}

}  // namespace

void TransferProgressText(uint64_t bytes, int64_t size, double seconds, ShortStr& text) {
  const double rate = seconds > 0 ? double(bytes) / seconds : 0;
  char row[128];
  if (size >= 0) {
    const uint64_t whole = uint64_t(size);
    // An empty file counts as complete, which also avoids dividing by zero. More bytes than
    // announced stay at 100. 5000 of 20000 bytes in 10 s gives 25 % and, at 500 a second, "0:30"
    // left.
    const int percent = whole == 0 ? 100 : int(bytes >= whole ? 100 : bytes * 100 / whole);
    const std::string left =
        rate > 0 && whole > bytes ? Duration(double(whole - bytes) / rate) : Duration(0);
    std::snprintf(row, sizeof row, " %llu / %llu tavua   %d %%   %s   j\x84ljell\x84 %s",
                  static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(whole),
                  percent, Rate(rate).c_str(), left.c_str());
  } else {
    std::snprintf(row, sizeof row, " %llu tavua   %s", static_cast<unsigned long long>(bytes),
                  Rate(rate).c_str());
  }
  text = ShortStr(row);
}

// Leaves transferState.bytes alone: callers zero it first.
void BeginTransferProgress(int64_t size) {
  transferState.fileSize = size;
  fileStart = Clock::now();
  lastShown = fileStart;
}

void SetTransferSize(int64_t size) { transferState.fileSize = size; }

void ShowTransferProgress(bool done) {
  const Clock::time_point now = Clock::now();
  // The final call skips the throttle, so the finished totals are shown.
  if (!done && now - lastShown < kUpdateEvery) return;
  lastShown = now;
  ShortStr text;
  TransferProgressText(transferState.bytes, transferState.fileSize,
                       std::chrono::duration<double>(now - fileStart).count(), text);
  // Padded to 80 columns to overwrite a longer earlier row; the callback gets the unpadded text.
  ShortStr row = text;
  while (row.size() < 80) row.Append(' ');
  WriteTextAt(1, kProgressRow, uiAttributes.attrNormal, row, 0);
  if (transferState.progressReport) transferState.progressReport(text, done);
}
