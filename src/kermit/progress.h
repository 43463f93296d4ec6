// The progress of the file in hand on row 5 of the transfer screen: the bytes so far and
// the rate, and with a known size (ours when sending, the partner's attribute packet when
// receiving) the percentage and the time left. Scripted transfers get the same text
// (transferState.progressReport).
#pragma once
#include <cstdint>

#include "common/pstr.h"

constexpr int kProgressRow = 5;

// A new file: its size (-1 unknown), and the clock starts.
void BeginTransferProgress(int64_t size);
// The size came later (the partner's attribute packet).
void SetTransferSize(int64_t size);
// Shows the bytes moved against the size, at most a few times a second unless done.
void ShowTransferProgress(bool done);
// The row's text for bytes moved in seconds of a file of size (-1 unknown).
void TransferProgressText(uint64_t bytes, int64_t size, double seconds, ShortStr& text);
