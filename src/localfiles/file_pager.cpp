#include "localfiles/file_pager.h"

#include "core/ui.h"
#include "engine/engine.h"
#include "localfiles/file_ops.h"
#include "platform/keys.h"
#include "platform/printer.h"

namespace {

// A key with a scan code and no character (an ALT key) stops the page or the print.
bool StopKeyPressed() {
  uint16_t key;
  PollKey(key);
  if ((key & 0xFF) != 0 || (key >> 8) == 0) return false;
  lastKey = key;
  return true;
}

}  // namespace

void ShowOrPrintFile(const ShortStr& name, bool print) {
  BufferedFile f;
  bool failed;
  OpenBufferedRead(f, name, failed);
  if (failed) return;
  if (print) {
    ClearToEol(1, 25);
    WriteTextAt(1, 25, uiAttributes.attrReverse,
                Concat({" Tulostetaan kirjoittimelle ", name.view(), "   ALT-jotakin = loppu."}),
                0);
  } else {
    FeedString("\x1b[H\x1b[J");
  }
  int row = 0;
  while (!BufferedAtEnd(f)) {
    if (StopKeyPressed()) break;
    ShortStr line;
    ReadBufferedLine(f, line, failed);
    if (failed) break;
    if (print) {
      if (uint16_t error = PrinterWrite(Concat({line.view(), "\r\n"}).view())) {
        DosCallResult(error, failed);
        print = false;  // reported once
        break;
      }
      continue;
    }
    WriteTextAt(1, uint16_t(++row), uiAttributes.attrBright, line, 0);
    if (BufferedAtEnd(f))
      WriteTextAt(1, uint16_t(row + 1), uiAttributes.attrReverse, " [End Of File] ", 0);
    if (row < 24 && !BufferedAtEnd(f)) continue;
    WriteTextAt(15, 25, uiAttributes.attrReverse,
                Concat({"   ALT-jotakin = loppu.",
                        " V\x84lily\x94nti jatkaa!  Tiedosto: ", name.view(), " "}),
                0);
    uint16_t key;
    for (;;) {
      WaitKey(key);
      uint8_t c = uint8_t(key & 0xFF);
      if ((c == ' ' || c == '\r' || c == 0) && (key >> 8) != 0) break;
    }
    lastKey = key;
    if ((key & 0xFF) == 0) break;
    FeedString("\x1b[H\x1b[J");
    row = 0;
  }
  if (print) {
    // The file is the whole job: it goes to the printer now, and a printer that failed on
    // it is reported here.
    PrinterFlush(3000);
    if (uint16_t error = PrinterWrite("")) DosCallResult(error, failed);
  }
  ClearToEol(1, 25);
  CloseBufferedRead(f);
}
