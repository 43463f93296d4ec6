#include "terminal/file_notices.h"

#include "core/ui.h"
#include "engine/engine.h"
#include "localfiles/dosfs/dosfs.h"
#include "localfiles/file_ops.h"
#include "platform/keys.h"
#include "platform/video_memory.h"
#include "terminal/graphics/vector.h"
#include "terminal/terminal_state.h"

namespace {

// Runs notice; when it showed (failed), puts back row 1, the engine's state and the key
// that was waiting, unless the notice was left with ALT-X.
template <class Notice>
void KeepTerminalAroundNotice(Notice notice, bool& failed) {
  // While the picture is up the text screen cannot be read; the redraw that ends graphics
  // mode puts row 1 back then.
  const bool textShown = !graphicsMode;
  uint16_t row1[kScreenCols] = {};
  if (textShown) ReadScreen(row1, kScreenCols, 1, 1);
  EngineStateBlock state;
  SaveState(state);
  const uint16_t waiting = lastKey;
  LeaveTheLineToTheDriver();
  notice();
  if (!failed) return;
  if (textShown) WriteScreen(row1, kScreenCols, 1, 1);
  RestoreState(state);
  if (lastKey != kKeyAltX) lastKey = waiting;
}

}  // namespace

void TerminalIOErrorNotice(bool& failed) {
  KeepTerminalAroundNotice([&] { IOErrorNotice(failed); }, failed);
}

void TerminalFileResult(uint16_t error, bool& failed) {
  if (error == kDosOk)
    DosCallResult(error, failed);
  else
    KeepTerminalAroundNotice([&] { DosCallResult(error, failed); }, failed);
}
