// The reply queue: bytes for the host that the interpreter (device reports) or the program
// queues, delivered by NextInput ahead of any key.
#pragma once
#include <cstdint>
#include <string_view>

// Appends what fits of the bytes; at most 80 wait, the rest is dropped.
void AppendReply(std::string_view bytes);
// The next queued byte, or -1 when the queue is empty.
int TakeReplyByte();
