// The send file of terminal mode (the R file): a file or a macro file sent to the host as
// if typed, one byte a pass of the main loop, line by line, all at once, or a line each
// time the host answers with an LF. Its name, flags, mode and position live in savedState
// so that the state file carries them; the handle lives here. Also the file commands of
// terminal mode (ALT-O, ALT-C, ALT-R, ALT-M), the name prompt of ALT-V, and the files'
// reopening at start and closing at the end of the run.
#pragma once
#include <cstdint>

// The dosfs handle of the open send file, -1 when none.
extern int sendHandle;

// kind 'R': the file from the disk list, sending stays off (ALT-R starts it); kind 'M': a
// macro file by name, which starts at once. Lower case is accepted. lastKey: 0, or ALT-X.
void OpenSendFile(char kind);
void CloseSendFile();
// The send file is PC text on its way to the host, so its bytes take the PC-to-host
// direction of the pair in force. The table in force during terminal mode is the other
// one, for what the host sends back; this builds the upload's own and leaves that alone.
void BuildUploadTable();

// For the main loop: there is a file byte to ask for (sending is on and not held back by
// the host's XOFF), and the next byte of the file through the upload's table after the
// send mode's rules for CR, LF and 1Ah; false when nothing is to be sent this pass (no
// file, the host's XOFF, the end of the file, a read error, a dropped byte).
bool UploadPending();
bool NextUploadByte(uint8_t& c);

// Terminal mode's commands; each leaves in lastKey what the main loop is to do next.
void OpenFileCommand();       // ALT-O: " Avaa (W/R) ?"
void CloseFileCommand();      // ALT-C: " Sulje (W/R) ?"
void ToggleSendingCommand();  // ALT-R
void SendMacroCommand();      // ALT-M
// ALT-V's prompt: the name into savedState.kermitSendName, the key in lastKey.
void AskKermitSendName();

// Start-up, after the state was taken: the send file again at its position, the capture
// file at its end; a file that cannot be had is marked closed.
void ReopenTerminalFiles();
// The end of the run, after the state file was written.
void CloseTerminalFiles();
