#include "core/line_notice.h"

#include "core/ui.h"
#include "engine/engine.h"
#include "serial/serial.h"

namespace {
// The whole row, so that nothing of what stood there before reads as part of it.
void WriteNoticeRow(ShortStr notice) {
  while (notice.size() < 80) notice.Append(' ');
  WriteTextAt(1, 25, uiAttributes.attrReverse, notice, 0);
}
}  // namespace

bool ShowLineNotice() {
  ShortStr notice;
  if (!SerialLineNews(notice)) return false;
  // The cursor stays where the host's output goes on.
  WriteNoticeRow(notice);
  return true;
}

bool LineLostEndsWait(uint16_t& key) {
  if (!SerialLineLost()) return false;
  ShortStr news;
  SerialLineNews(news);  // said now, not again by the next loop that shows news
  FeedString(ShortStr("\a"));
  WriteNoticeRow(SerialLineDownNotice());
  do WaitKey(key);
  while (key != kKeyEsc && key != kKeyAltX);
  key = kKeyAltX;
  return true;
}
