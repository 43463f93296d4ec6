#include "terminal/terminal_kermit.h"

#include "core/conversion.h"
#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "kermit/commands.h"
#include "kermit/transfer.h"
#include "localfiles/name_list.h"
#include "platform/keys.h"
#include "terminal/graphics/vector.h"
#include "terminal/scrollback.h"
#include "terminal/upload.h"

void FinishFromTerminal() {
  KermitInitParams();
  KermitStatus status;
  FinishServer(status);
  // Terminal mode takes a key left in lastKey as input for the host: only ALT-X stays.
  lastKey = status == KermitStatus::kAltX ? kKeyAltX : 0;
}

void SendFromTerminal(const ShortStr& name) {
  BuildTransferTable(savedState.pairPc, savedState.pairHost);
  {
    const SuspendedNameList suspended;
    SendFiles(ShortStr(kFileTypeAscii), name);
  }
  BuildTransferTable(savedState.pairHost, savedState.pairPc);
}

void AskAndSendFromTerminal() {
  if (graphicsMode) {
    lastKey = 0;
    return;
  }
  // The packet trail scrolls the transfer screen: with line saving on, its lines would go
  // into the scrollback ring and move ringPos off the screen image kept there.
  SetScrollSave(scrollSave, 0);
  AskKermitSendName();
  const ShortStr& name = savedState.kermitSendName;
  if (lastKey != kKeyAltX && !name.empty()) SendFromTerminal(name);
  if (lastKey != kKeyAltX) {
    lastKey = 0;
    ShowScreenFromRing();
    RestoreState(savedState.engineState);
  }
  if (scrollbackEnabled) SetScrollSave(scrollSave, 1);
}
