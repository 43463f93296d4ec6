// Kermit from terminal mode: ALT-Y finishes the host's server, ALT-V sends a file as text.
#include "kermit/commands.h"
#include "kermit/transfer.h"
#include "platform/keys.h"
#include "engine/engine.h"
#include "shell/conversion.h"
#include "shell/saved_state.h"
#include "shell/ui.h"
#include "terminal/graphics/vector.h"
#include "terminal/scrollback.h"

void FinishFromTerminal() {
  KermitInitParams();
  KermitStatus status = KermitStatus(lastKey);
  FinishServer(status);
  // Terminal mode takes a key left in lastKey as input for the host: only ALT-X stays.
  lastKey = status == kKermitAltX ? kKeyAltX : 0;
}

void SendFromTerminal(const ShortStr& name) {
  BuildTransferTable(savedState.pairPc, savedState.pairHost);
  const int16_t listed = savedState.nameListCount;
  savedState.nameListCount = -1;  // the selection list is neither used nor changed
  SendFiles(ShortStr(kFileTypeAscii), name);
  savedState.nameListCount = listed;
  BuildTransferTable(savedState.pairHost, savedState.pairPc);
}

void AskAndSendFromTerminal() {
  if (graphicsMode) {
    lastKey = 0;
    return;
  }
  // The name question of ALT-V on row 25, with the name given last as the default.
  ClearToEol(1, 25);
  ShortStr& name = savedState.kermitSendName;
  uint16_t key = 0;
  PromptField(ShortStr("Valitse siirrett\x84v\x84 tiedosto"), name, name, name, key);
  lastKey = key;
  RestoreState(savedState.engineState);
  if (key != kKeyAltX && !name.empty()) SendFromTerminal(name);
  if (lastKey != kKeyAltX) {
    lastKey = 0;
    ShowScreenFromRing();
    RestoreState(savedState.engineState);
  }
}
