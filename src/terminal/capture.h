// The capture file of terminal mode (the W file): what the host sends, kept in a file
// either byte for byte ("kaikki") or as the interpreter showed it ("sama kuin näyttöön").
// Its name, flags and mode live in savedState so that the state file carries them; the
// handle lives here. The file stays open across visits of terminal mode and across runs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/pstr.h"
#include "localfiles/dosfs/dosfs.h"

// The dosfs handle of the open capture file, -1 when none.
extern int captureHandle;

// A capture file is open (whether or not writing is on).
bool CaptureFileOpen();

// Row 25 prompts for a name and the mode and opens the file (writing stays off). lastKey
// is 0 after success or a cancelled answer, ALT-X when the user left with ALT-X.
void OpenCaptureFile();
// Writing off, both modes off, the file closed; row 25's flags redrawn.
void CloseCaptureFile();
// failed: the byte could not be written (the file is then closed, after the I/O error
// notice), or no capture file is open. The byte may wait for the next FlushCaptureFile.
void WriteCaptureByte(uint8_t b, bool& failed);
void WriteCaptureBytes(const uint8_t* bytes, size_t count, bool& failed);
// Writes what waits for the file; failed as for WriteCaptureByte (nothing waiting: false).
void FlushCaptureFile(bool& failed);
void FlushCaptureFile();

// What HandleHostByte hands on: every byte that reaches it (mode 1), and the byte the
// interpreter or the vector decoder left, when it is not 0 (mode 2).
void CaptureReceivedByte(uint8_t b);
void CaptureReceivedBytes(const uint8_t* bytes, size_t count);
void CaptureShownByte(uint8_t result);

// Opens name at position (negative: at its end), for reading and writing unless the caller
// only reads (the send file). failed, with
// nothing open, when it cannot be opened, is shorter than position (a seek error) or the
// seek fails; the error is then left in pendingDosError for the I/O error notice.
void ReopenAt(int& handle, const ShortStr& name, int64_t position, bool& failed,
              DosAccess access = kDosReadWrite);

// While the host's picture is up the text screen is held back from the display and
// cannot be read, so a name prompt could be neither seen nor edited: the commands that
// would open a file then ring the bell and open nothing. True when that happened.
bool NoFilePromptInGraphics();

// The key rule after most file commands: lastKey cleared unless it is ALT-X, which ends
// terminal mode.
void ClearKeyUnlessAltX();

// ALT-W: opens a capture file when none is open, then switches writing on or off.
void ToggleCaptureCommand();
