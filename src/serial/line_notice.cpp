#include "engine/engine.h"
#include "serial/serial.h"
#include "shell/ui.h"

bool ShowLineNotice() {
  ShortStr notice;
  if (!SerialLineNews(notice)) return false;
  WriteTextAt(1, 25, uiAttributes.attrReverse, notice, 1);
  return true;
}
