#include "terminal/printing.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "core/conversion.h"
#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "platform/frontend.h"
#include "platform/keys.h"
#include "platform/printer.h"
#include "platform/video_memory.h"

namespace {

constexpr uint8_t kEsc = 0x1B, kCsi = 0x9B;
constexpr uint16_t kPrinterController = 4;
constexpr int kLastPrintRow = 24;

// Write errors of the printer are not looked at: printing never stops the terminal.
void ToPrinter(std::string_view bytes) { PrinterWrite(bytes); }
void ToPrinter(uint8_t b) { ToPrinter(std::string_view(reinterpret_cast<const char*>(&b), 1)); }

// Any key ends the printing of rows; it is used up, except ALT-X, which stays in lastKey
// so that terminal mode ends as after any other ALT-X (a host that asks for print after
// print would otherwise eat every ALT-X). Only the keyboard is asked, so that a reply the
// engine has queued for the host is not taken for that key, and only when a key is there:
// a print does not wait for the keyboard between cells.
bool KeyAborts() {
  if (!frontend || !frontend->KeyWaiting()) return false;
  uint16_t key = 0;
  PollKey(key);
  if (key == kKeyAltX) lastKey = key;
  return key != 0;
}

// Request 1 or 2: the rows as they stand on the screen, trailing blanks included.
void PrintRows() {
  const int first = std::max<int>(printFirstRow, 1);
  const int last = std::min<int>(printLastRow, kLastPrintRow);
  bool aborted = false;
  for (int row = first; row <= last && !aborted; ++row) {
    // While the picture is up the text screen cannot be read: the row prints as blanks.
    uint16_t cells[kScreenCols];
    std::fill(std::begin(cells), std::end(cells), uint16_t(0x0720));
    ReadScreen(cells, kScreenCols, 1, uint16_t(row));
    for (uint16_t cell : cells) {
      ToPrinter(uint8_t(cell & 0xFF));
      if (KeyAborts()) {
        aborted = true;
        break;
      }
    }
    if (!aborted) ToPrinter("\r\n");
  }
  if (!aborted && printRequest == 2) ToPrinter("\f");
  printRequest = printFirstRow = printLastRow = 0;
}

}  // namespace

bool PrinterControllerOn() { return (printRequest & 0x7FFF) >= kPrinterController; }

void PrintByte(uint8_t b) { ToPrinter(conversionTable[b]); }

void FlushPrinterBuffer() {
  ShortStr& held = savedState.printerBuffer;
  for (char c : held.view()) PrintByte(uint8_t(c));
  held.clear();
}

void PrinterControllerByte(uint8_t b) {
  ShortStr& held = savedState.printerBuffer;
  if (b == kEsc || b == kCsi) {
    FlushPrinterBuffer();
    held = b == kEsc ? "\x1B" : "\x1B[";
    return;
  }
  if (b == 0x00 || b == 0x11 || b == 0x13 || b == 0x7F) return;
  if (held.empty()) {
    PrintByte(b);
    return;
  }
  held.Append(char(b));
  if (held.size() <= 3) return;
  if (held == "\x1B[5i") {
    held.clear();  // a repeated start is swallowed
  } else if (held == "\x1B[4i") {
    printRequest = 0;
    held.clear();
  } else {
    FlushPrinterBuffer();
  }
}

void PrintAfterFeed(uint8_t result) {
  switch (printRequest) {
    case 1:
    case 2: PrintRows(); break;
    case 3: ToPrinter(result); break;  // 00h for a byte that showed nothing
    default: break;
  }
}
