/*
 * Draws the fixed rows of the transfer screen from transferState, whose counts and header must be
 * set beforehand.
 */
#include "kermit/transfer_screen.h"

#include <cstdio>

#include "core/ui.h"
#include "engine/engine.h"
#include "kermit/transfer_state.h"

namespace {

// Pads to three columns, so 7 takes as much room as 123 and a redraw covers the old digits; 1000
// widens the line.
ShortStr Number3(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%3d", n);
  return ShortStr(text);
}

}  // namespace

void ShowTransferStats() {
  // Must come first, or it would wipe the rows written below.
  ClearScreen();
  DrawTransferCounts();
  WriteTextAt(1, 25, uiAttributes.attrBright, transferState.header, 0);
  MoveCursorTo(1, 7);
}

void DrawTransferCounts() {
  ShortStr line(" Siirrett\x84vi\x84 :");
  line.Append(Number3(transferState.counts.toTransfer).view());
  line.Append(",   siirrettyj\x84 :");
  line.Append(Number3(transferState.counts.transferred).view());
  line.Append(",   ei siirtynyt :");
  line.Append(Number3(transferState.counts.failed).view());
  WriteTextAt(1, 1, uiAttributes.attrNormal, line, 0);
}
