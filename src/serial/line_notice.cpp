#include "engine/engine.h"
#include "serial/serial.h"
#include "shell/ui.h"

bool ShowLineNotice() {
  ShortStr notice;
  if (!SerialLineNews(notice)) return false;
  // The whole row, so that nothing of what stood there before reads as part of it; the
  // cursor stays where the host's output goes on.
  while (notice.size() < 80) notice.Append(' ');
  WriteTextAt(1, 25, uiAttributes.attrReverse, notice, 0);
  return true;
}
