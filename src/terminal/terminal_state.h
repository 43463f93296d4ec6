// Terminal mode's program-wide state, shared by its main loop, its commands, its files and
// row 25, and kept for the next visit and the state file; and the rules they all keep:
// which path received bytes take, how the next input is waited for, and the line given
// back to the driver before anything waits for a key.
#pragma once
#include <cstdint>

#include "platform/video_memory.h"

// The scrollStep of a command that did not scroll: a step is whole lines (160 bytes each),
// or 0 for back to the live screen.
constexpr int16_t kNoScroll = 1;

struct TerminalModeState {
  bool receiveHook = false;    // received bytes take the slow path, HandleHostByte
  bool bannerPending = false;  // the normal terminal's banner stays until the first byte sent
  uint16_t statusSave[kScreenCols] = {};  // row 25 before a command or prompt wrote over it
  uint16_t shownPrintState = 0;           // the print request row 25 shows
  uint8_t shownHostXoff = 0;              // the host's XOFF row 25 shows ("SEIS")
  int16_t linesBack = 0;                  // how far the view is behind ringLive, in lines
  int16_t scrollStep = kNoScroll;         // bytes the last command moved the view by
  bool viewingHistory = false;            // the view was moved during the current command
  uint8_t leftSet[4] = {};  // the GL reference the engine hands out with the hold byte
};
extern TerminalModeState terminalState;

// The idle wait of a pass that found neither a byte nor a key: a key, news on the line or
// the time-out ends it.
constexpr int kTerminalIdleWaitMs = 100;

// receiveHook from what needs the slow path: printing, capturing, a debug terminal, a send
// file waiting for the host's LF.
void RefreshHook();
// The send file is open and sending is on.
bool SendingFile();
// The next key word or reply for the host (NextInput); waits for one without spinning.
uint16_t WaitTerminalInput();

// While its loop runs, terminal mode reads the line itself whenever the ring runs empty
// (SerialListen, on lines that pass bytes as they are): a host that streams then costs no
// hand-over between threads for every ring-full, which with a ring of 2001 bytes is most
// of what showing its output costs. Whatever waits for a key instead (a command, a prompt,
// a notice) gives the line back to the driver first, so that its XOFF holds the host back
// meanwhile.
void ReadTheLineHere();
void LeaveTheLineToTheDriver();
