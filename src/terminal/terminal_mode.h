// Terminal mode: bytes from the host to the screen through the engine, keys to the host,
// row 25 as the status line, the scrollback view and the ALT commands. Its variables are
// program-wide so that the next visit and the state file find them.
#pragma once
#include <cstdint>

#include "common/pstr.h"
#include "platform/video_memory.h"

inline constexpr const char* kTerminalBanner = " P\x84\x84te-emulointi.  (APUA = ALT-H) ";

// The scrollStep of a command that did not scroll: a step is whole lines (160 bytes each),
// or 0 for back to the live screen.
constexpr int16_t kNoScroll = 1;

struct TerminalModeState {
  bool receiveHook = false;     // received bytes take the slow path, HandleHostByte
  bool bannerPending = false;   // the normal terminal's banner stays until the first byte sent
  uint16_t statusSave[kScreenCols] = {};  // row 25 before a command or prompt wrote over it
  uint16_t shownPrintState = 0;  // the print request row 25 shows
  uint8_t shownHostXoff = 0;     // the host's XOFF row 25 shows ("SEIS")
  int16_t linesBack = 0;        // how far the view is behind ringLive, in lines
  int16_t scrollStep = kNoScroll;  // bytes the last command moved the view by
  bool viewingHistory = false;  // the view was moved during the current command
  uint8_t leftSet[4] = {};      // the GL reference the engine hands out with the hold byte
};
extern TerminalModeState terminalState;

// "ZANTO", "HEXDUMP", "Näytä CTLR-koodit", "Teletype" for types 0..3.
const char* TerminalName(int type);

// Runs terminal mode of type 0 (normal) or 1..3 (the debug terminals) until ALT-X; lastKey
// is ALT-X on return.
void TerminalMode(int type);
// One received byte (or one echoed key) through the slow path.
void HandleHostByte(uint8_t b);
void ShowPrintState();
void ShowFileFlags();
void RefreshHook();
// Writes text at column 1 of row 25 in reverse video, waits for a key into lastKey, then
// restores the first 30 cells of row 25.
void StatusPrompt(const ShortStr& text);
// The prompt on row 25 and a choice 1, 2 or 3; 0 when cancelled (0 or ALT-X).
int AskChoice(const ShortStr& prompt);
// IOErrorNotice and DosCallResult for the terminal's own files, which fail while the
// host's screen is up: the notice writes over row 1 and moves the cursor, and the key that
// answers it is meant for the notice, not the host. So row 1, the engine's state and the
// key that was waiting come back; ALT-X stays, to end terminal mode.
void TerminalIOErrorNotice(bool& failed);
void TerminalFileResult(uint16_t error, bool& failed);
// The next key word or reply for the host (NextInput); waits for one without spinning.
uint16_t WaitTerminalInput();
// The redraw of a visit: the screen image at ringPos, the engine state, row 25.
void RedrawTerminal();
// Saves the 24 rows into the ring at ringPos and the engine state into savedState.
void SaveTerminalScreen();
