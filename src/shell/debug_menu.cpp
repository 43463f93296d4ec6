/*
 * Shows the debug-terminal menu and turns a key into a terminal type, which DebugTerminals in the
 * main menu passes to TerminalMode when it is 0 or more. Keys 2 and 3 change settings in
 * savedState instead and keep the menu open. The screen is cleared once; later redraws write over
 * the old text.
 */
#include "shell/debug_menu.h"

#include "common/pstr.h"
#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "platform/keys.h"

namespace {

const char* LineChangeText(uint8_t v) {
  static const char* const kTexts[] = {"ei vaihtoa", "vaihto cr", "vaihto lf"};
  // A stored value above 2 gives an empty text instead of reading past the table.
  return v <= 2 ? kTexts[v] : "";
}

void DrawDebugMenu() {
  const uint8_t n = uiAttributes.attrNormal;
  WriteTextAt(1, 6, uiAttributes.attrBright, "Valitse debug-p\x84\x84tteen tyyppi:", 0);
  WriteTextAt(5, 8, n, "0 = paluu p\x84\x84valintaan", 0);
  WriteTextAt(5, 9, n, "1 = ZANTO p\x84\x84te", 0);
  ShortStr line = "2 = debugger rivinvaihto   (";
  line.Append(LineChangeText(savedState.debugLineChange));
  // The blanks after the bracket wipe out what a longer text left behind, as "vaihto cr" is one
  // character shorter than "ei vaihtoa".
  line.Append(")      ");
  WriteTextAt(5, 10, n, line, 0);
  line = "3 = n\x84pp\x84imist\x94            (";
  line.Append(savedState.debugKeyboard ? "IBM PC" : "ZANTO");
  line.Append(")      ");
  WriteTextAt(5, 11, n, line, 0);
  WriteTextAt(5, 12, n, "H = HEXDUMP p\x84\x84te", 0);
  WriteTextAt(5, 13, n, "C = n\x84yt\x84 CTRL-koodit p\x84\x84te", 0);
  WriteTextAt(5, 14, n, "T = Teletype p\x84\x84te", 0);
}

}  // namespace

int16_t DebugTerminalMenu() {
  int16_t result = -1;
  SetCursorShape(8, 7);
  ClearScreen();
  for (bool chosen = false; !chosen;) {
    DrawDebugMenu();
    for (;;) {
      WaitKey(lastKey);
      if (lastKey == kKeyAltX) {
        // result is still -1 here, since the keys that set it also end the menu.
        chosen = true;
        break;
      }
      const uint8_t c = UpCaseFinnish(uint8_t(lastKey & 0xFF));
      if (c == '1')
        result = 0;
      else if (c == 'H')
        result = 1;
      else if (c == 'C')
        result = 2;
      else if (c == 'T')
        result = 3;
      else if (c == '0')
        result = -2;
      else if (c == '2')
        savedState.debugLineChange = uint8_t((savedState.debugLineChange + 1) % 3);
      else if (c == '3')
        savedState.debugKeyboard = savedState.debugKeyboard ? 0 : 1;
      else
        continue;
      // Keys 2 and 3 leave the inner loop with chosen false, so the menu is redrawn with the new
      // setting.
      chosen = c != '2' && c != '3';
      break;
    }
  }
  SetCursorShape(6, 7);
  return result;
}
