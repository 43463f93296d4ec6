/*
 * Holds the one transfer state that commands and screens share.
 */
#include "kermit/transfer_state.h"

TransferState transferState;

// Drops the callbacks too; set them again afterwards.
void ResetTransferState() { transferState = TransferState{}; }

void ReportFileResult(const ShortStr& name, uint64_t bytes, KermitStatus status) {
  if (transferState.fileResultReport) transferState.fileResultReport(name, bytes, status);
}
