/*
 * Lets the user choose the character pair for file transfers, working on savedState throughout.
 * The chosen digit goes into conversionMode; then a built-in pair is selected, or the editor
 * writes the user's own pair into pairPc and pairHost. The menu is drawn anew after a choice and
 * shows the pair in force. The transfer table is built once, on the way out, from the pair that
 * then stands, after ALT-X too.
 */
#include "shell/conversion_menu.h"

#include "core/conversion.h"
#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "platform/keys.h"

namespace {

// Both names are padded to six characters, so the colon after them lines up with the one in "Mikro
// :".
const char* HostTypeName() { return savedState.hostType == 0 ? "VAX   " : "muut  "; }

// Draws the menu with the pair in force and the mode's digit lit.
void DrawConversionMenu() {
  const UiAttributes& a = uiAttributes;
  ClearScreen();
  SetCursorShape(8, 7);
  WriteTextAt(1, 4, a.attrBright, "Valitse muunnos Mikro <--> P\x84\x84kone: ", 0);
  static const char* const kLines[] = {"0 = takaisin p\x84\x84valintaan ",
                                       "1 = ei muunnosta",
                                       "2 = \x8E <--> A",
                                       "3 = \x8E <--> [",
                                       "4 = IBM <--> Digital",
                                       "5 = oma taulukko"};
  for (int i = 0; i < 6; ++i) WriteTextAt(5, uint16_t(6 + i), a.attrNormal, kLines[i], 0);
  ShortStr line = "Mikro :";
  line.Append(savedState.pairPc.view());
  WriteTextAt(1, 13, a.attrBright, line, 0);
  line = HostTypeName();
  line.Append(':');
  line.Append(savedState.pairHost.view());
  WriteTextAt(1, 14, a.attrBright, line, 0);
  uint8_t mode = savedState.conversionMode;
  // A mode outside '0'..'5' has no menu row to light. Mode '3' lights row 6 + 3 = 9, where
  // kLines[3] stands.
  if (mode >= '0' && mode <= '5') {
    ShortStr digit;
    digit.Append(char(mode));
    WriteTextAt(5, uint16_t(6 + (mode - '0')), a.attrBright, digit, 0);
  }
}

// The own-pair editor; false when ALT-X ended it.
bool EditOwnPair() {
  const UiAttributes& a = uiAttributes;
  const CharSet anyChar = CharRange(0, 255);
  for (;;) {
    ClearScreen();
    WriteTextAt(1, 13, a.attrBright, "Mikro >", 1);
    SetCursorShape(6, 7);
    ShortStr pc, host;
    EditField(pc, savedState.ownPc, anyChar, lastKey);
    if (lastKey == kKeyAltX) return false;
    WriteTextAt(1, 13, a.attrNormal, "Mikro :", 0);
    ShortStr label = HostTypeName();
    label.Append('>');
    WriteTextAt(1, 14, a.attrBright, label, 1);
    EditField(host, savedState.ownHost, anyChar, lastKey);
    if (lastKey == kKeyAltX) return false;
    // A longer second string is refused, and the next pass starts both fields again with fresh
    // strings.
    if (pc.size() < host.size()) {
      WriteTextAt(1, 9, a.attrReverse, "Ensimm\x84isen jonon t\x84ytyy olla pitempi kuin toisen!",
                  0);
      WriteTextAt(1, 10, a.attrReverse, "Jatka painamalla jotakin n\x84pp\x84int\x84", 0);
      WaitKey(lastKey);
      if (lastKey == kKeyAltX) return false;
      continue;
    }
    while (host.size() < pc.size()) host.Append(' ');
    // Nothing is assigned before both fields have passed, so ALT-X skips all four assignments. The
    // lengths are equal here: "ABC" with "X" stores "X  ".
    savedState.ownPc = pc;
    savedState.ownHost = host;
    savedState.pairPc = pc;
    savedState.pairHost = host;
    return true;
  }
}

}  // namespace

void ConversionMenu() {
  for (;;) {
    DrawConversionMenu();
    uint8_t c = 0;
    for (;;) {
      WaitKey(lastKey);
      if (lastKey == kKeyAltX) break;
      c = UpCaseFinnish(uint8_t(lastKey & 0xFF));
      if (c >= '0' && c <= '5') break;
    }
    // After ALT-X, c is still 0 or a refused key, so lastKey has to be tested as well.
    if (lastKey == kKeyAltX || c == '0') break;
    savedState.conversionMode = c;
    if (c == '5') {
      if (!EditOwnPair()) break;
    } else {
      SelectBuiltInPair(char(c));
    }
  }
  SetCursorShape(6, 7);
  BuildTransferTable(savedState.pairPc, savedState.pairHost);
}
