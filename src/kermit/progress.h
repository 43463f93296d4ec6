// The progress of the file in hand on row 5 of the transfer screen: the bytes so far and
// the rate, and with a known size (ours when sending, the partner's attribute packet when
// receiving) the percentage and the time left. Scripted transfers get the same text.
#pragma once
#include <cstdint>

#include "common/pstr.h"

constexpr int kProgressRow = 5;

// The size of the file in hand; -1 when not known.
extern int64_t transferFileSize;
// Told of every update, and of the last one of a file (done); may be left unset.
extern void (*progressReport)(const ShortStr& text, bool done);

// A new file: its size (-1 unknown), and the clock starts.
void BeginTransferProgress(int64_t size);
// The size came later (the partner's attribute packet).
void SetTransferSize(int64_t size);
// Shows transferBytes against the size, at most a few times a second unless done.
void ShowTransferProgress(bool done);
// The row's text for bytes moved in seconds of a file of size (-1 unknown).
void TransferProgressText(uint64_t bytes, int64_t size, double seconds, ShortStr& text);
