/*
 * Keeps waiting bytes in unsaved.reply_buf between reply_read and reply_count; both return to 0
 * once the last byte is taken, since appending never wraps.
 */
#include "engine/reply_queue.h"

#include "engine/work_area.h"

void AppendReply(std::string_view bytes) {
  for (char c : bytes) {
    if (unsaved.reply_count >= kReplyQueueSize) return;
    unsaved.reply_buf[unsaved.reply_count++] = uint8_t(c);
  }
}

int TakeReplyByte() {
  if (unsaved.reply_read >= unsaved.reply_count) return -1;
  int b = unsaved.reply_buf[unsaved.reply_read++];
  if (unsaved.reply_read >= unsaved.reply_count) unsaved.reply_read = unsaved.reply_count = 0;
  return b;
}

void QueueReply(const ShortStr& s) { AppendReply(s.view()); }
