/*
 * Holds the one terminalState object and the small rules around it; receiveHook is a stored
 * result, so RefreshHook has to run again after printing, capturing, the terminal type or the LF
 * wait changes.
 */
#include "terminal/terminal_state.h"

#include "core/saved_state.h"
#include "engine/engine.h"
#include "platform/frontend.h"
#include "serial/serial.h"

TerminalModeState terminalState;

void RefreshHook() {
  terminalState.receiveHook =
      printRequest != 0 || savedState.capturing || terminalType != 0 || savedState.waitingForLf;
}

bool SendingFile() { return savedState.sendOpen && savedState.sending; }

uint16_t WaitTerminalInput() {
  uint16_t key = 0;
  for (;;) {
    NextInput(key);
    if (key != 0) return key;
    frontend->WaitForEvent(kTerminalIdleWaitMs);
  }
}

void ReadTheLineHere() { SerialListen(true); }
void LeaveTheLineToTheDriver() {
  SerialListen(false);
  SerialHandBack();
}
