/*
 * Shows the settings with their present values, lets single keys change them, and hands the result
 * to the serial line and the engine on leaving. The outer loop clears and redraws the whole
 * screen, while the inner one takes a key, changes one stored value and writes the rows over the
 * old ones. Values live in savedState, in a few globals and in platformOptions, so a change is
 * kept at once and there is no cancel. "0" and Alt-X both leave through the same parity check, and
 * Alt-X stays in lastKey for the caller to see.
 */
#include "shell/settings_menu.h"

#include <chrono>
#include <string>
#include <thread>

#include "core/line_speed.h"
#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "localfiles/name_prompt.h"
#include "platform/frontend.h"
#include "platform/keys.h"
#include "platform/platform_options.h"
#include "serial/serial.h"
#include "shell/startup.h"

namespace {

ShortStr Number(int n) { return ShortStr(std::to_string(n)); }

ShortStr Concat(std::initializer_list<std::string_view> parts) {
  ShortStr s;
  for (auto p : parts) s.Append(p);
  return s;
}

// Where the three editable texts begin, found while drawing so that the edit starts in the right
// place. Their rows 16, 19 and 20 are repeated as plain numbers in SettingsMenu and must move
// together with DrawSettings.
struct ValueColumns {
  uint16_t stateFile = 0, cutCharacters = 0, backupMask = 0;
};

// Writes label at column 5 of row y leaving the cursor after it, then "(" value ")" there;
// returns the column where the value starts.
uint16_t LabelAndValue(uint16_t y, const char* label, const ShortStr& value) {
  const uint8_t attr = uiAttributes.attrNormal;
  WriteTextAt(5, y, attr, label, 1);
  // The column is read between the two writes, because the second one moves the cursor on.
  uint16_t x, row;
  GetCursor(x, row);
  WriteTextAt(0, 0, attr, Concat({"(", value.view(), ")"}), 1);
  return x;
}

ValueColumns DrawSettings() {
  const uint8_t n = uiAttributes.attrNormal;
  const SavedState& s = savedState;
  WriteTextAt(1, 4, uiAttributes.attrBright, "Valitse: ", 0);
  WriteTextAt(5, 6, n, "0 = takaisin p\x84\x84valintaan ", 0);
  WriteTextAt(5, 7, n,
              Concat({"1 = linjanopeus            (", Number(int(LineSpeed())).view(), ")    "}),
              0);
  WriteTextAt(5, 8, n,
              Concat({"2 = databittien lukum\x84\x84r\x84  (", Number(s.dataBits).view(), ")"}), 0);
  WriteTextAt(5, 9, n,
              Concat({"3 = stop bittien lukum\x84\x84r\x84 (", Number(s.stopBits).view(), ")"}), 0);
  // The stored parity is a single byte; the zero after it makes it a string that Concat can take.
  const char parity[2] = {char(s.parity), 0};
  WriteTextAt(5, 10, n, Concat({"4 = pariteetti             (", parity, ")"}), 0);
  // A redraw does not clear the row first, so the blanks after the bracket wipe what a longer
  // value left: "ei kaikua" is five characters shorter than "paikalliskaiku".
  WriteTextAt(5, 11, n,
              Concat({"5 = paikalliskaiku         (",
                      noLocalEcho == 0 ? "paikalliskaiku" : "ei kaikua", ")            "}),
              0);
  WriteTextAt(5, 12, n,
              Concat({"6 = ASCII                  (", s.usAscii ? "USA-ASCII" : "SUOMI-ASCII",
                      ")                "}),
              0);
  // No closing bracket is added here, because UpdateStyleText ends its text with one.
  WriteTextAt(
      5, 13, n,
      Concat({"7 = rullausmuoto           (", UpdateStyleText(s.scrollMode).view(), "           "}),
      0);
  WriteTextAt(5, 14, n, "8 = vaihda taustan v\x84ri ", 0);
  WriteTextAt(5, 15, n,
              Concat({"9 = talletettavia ruutuja  (", Number(screensToKeep).view(), ")  "}), 0);
  ValueColumns cols;
  cols.stateFile = LabelAndValue(16, "A = talletustiedoston nimi ", stateFileName);
  static const char* const kSources[] = {"osoitetaan", "kirjoitetaan", "tiedostosta"};
  WriteTextAt(
      5, 17, n,
      Concat({"B = p\x84\x84kone                (", s.hostType == 0 ? "VAX" : "muut", ")      "}),
      0);
  // The range check guards the index into kSources; any other value shows empty brackets.
  const int source = s.nameSource;
  WriteTextAt(5, 18, n,
              Concat({"C = tiedostojen nimet      (",
                      source >= 0 && source <= 2 ? kSources[source] : "", ")          "}),
              0);
  cols.cutCharacters = LabelAndValue(19, "D = tuhoa merkkien j\x84lkeen ", s.cutCharacters);
  cols.backupMask = LabelAndValue(20, "E = korvaustarkennin       ", s.backupMask);
  // The Kermit mode is not kept in the state file: it lasts the run (--kermit=, ZANTO_KERMIT).
  WriteTextAt(5, 21, n,
              Concat({"F = Kermit                 (",
                      platformOptions.kermit == "classic" ? "klassinen" : "nopea", ")      "}),
              0);
  return cols;
}

bool IsSettingsKey(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The value after now in its cycle; a value outside the cycle becomes otherwise.
template <typename T, size_t N>
T NextInCycle(const T (&cycle)[N], T now, T otherwise) {
  // The remainder wraps the last entry to the first: parity 'S' at index 4 gives (4 + 1) % 5 = 0,
  // which is 'N'.
  for (size_t i = 0; i < N; ++i)
    if (cycle[i] == now) return cycle[(i + 1) % N];
  return otherwise;
}

constexpr uint8_t kParities[] = {'N', 'E', 'O', 'M', 'S'};
// The low byte is the scrolling style, and 256 on top of it selects the other opening text. The
// cycle runs through the styles once without it and once with it, so 2 is followed by 256 and 258
// by 0.
constexpr uint16_t kScrollModes[] = {0, 1, 2, 256, 257, 258};

// PromptField of a name at the value's place on its row.
void EditName(uint16_t column, uint16_t row, ShortStr& name) {
  ClearToEol(uint16_t(column - 1), row);
  SetCursorShape(6, 7);
  // The old text goes in from a copy, so that writing to name during the edit cannot change it.
  ShortStr initial = name;
  PromptField("", initial, initial, name, lastKey);
}

// The message stands for two seconds; keys typed meanwhile wait their turn.
void PauseTwoSeconds() {
  // The message must be presented before the sleep, since this thread does nothing more until the
  // time is up.
  frontend->Present(true);
  std::this_thread::sleep_for(std::chrono::seconds(2));
}

}  // namespace

// Splits the mode in two: below 256 or not picks the opening, the low byte the ending. So 258 &
// 0xFF = 2 gives "ei keskeytyskieltoa + lumisadetta)". Low byte 1 and any unknown one share the
// default ending.
ShortStr UpdateStyleText(uint16_t scrollMode) {
  ShortStr s = scrollMode < 256 ? "keskeytyskielto +" : "ei keskeytyskieltoa +";
  switch (scrollMode & 0xFF) {
    case 0: s.Append(" hidas rullaus)"); break;
    case 2: s.Append(" lumisadetta)"); break;
    default: s.Append(" vilkkurullaus)"); break;
  }
  return s;
}

void SettingsMenu() {
  for (;;) {
    lastKey = 0;
    SetCursorShape(8, 7);
    ClearScreen();
    ValueColumns cols = DrawSettings();
    bool redrawWhole = false;
    while (!redrawWhole) {
      uint8_t c = 0;
      for (;;) {
        WaitKey(lastKey);
        // Alt-X is compared as a whole key code; the other keys go by their low byte, in upper
        // case.
        if (lastKey == kKeyAltX) break;
        c = UpCaseFinnish(uint8_t(lastKey & 0xFF));
        if (IsSettingsKey(c)) break;
      }
      if (lastKey == kKeyAltX || c == '0') break;
      SavedState& s = savedState;
      switch (c) {
        case '1': SetLineSpeed(NextInCycle(kLineSpeeds, LineSpeed(), uint32_t(19200))); break;
        case '2': s.dataBits = s.dataBits == 7 ? 8 : 7; break;
        case '3': s.stopBits = s.stopBits == 1 ? 2 : 1; break;
        case '4': s.parity = NextInCycle(kParities, s.parity, uint8_t('N')); break;
        case '5': noLocalEcho = noLocalEcho == 0 ? 1 : 0; break;
        case '6':
          s.usAscii = s.usAscii ? 0 : 1;
          SelectAlphabet();  // the engine's set and its text for row 1 of the main menu
          break;
        case '7':
          s.scrollMode = NextInCycle(kScrollModes, uint16_t(s.scrollMode), uint16_t(0));
          break;
        case '8':
          // The bit is flipped in the saved engine state and takes effect through the two calls
          // below. DrawSettings alone would leave the cells around its texts in the old colours,
          // hence the full redraw.
          s.engineState.bytes[17] ^= 8;
          DeriveUiAttributes();
          RestoreState(s.engineState);
          redrawWhole = true;
          break;
        // Runs from 0 to 17 and back to 0, the same limit that StateOption sets for a count.
        case '9': screensToKeep = screensToKeep >= 17 ? 0 : uint16_t(screensToKeep + 1); break;
        case 'A': EditName(cols.stateFile, 16, stateFileName); break;
        case 'B': s.hostType = s.hostType ? 0 : 1; break;
        case 'C': s.nameSource = uint16_t(s.nameSource >= 2 ? 0 : s.nameSource + 1); break;
        case 'D': {
          ClearToEol(cols.cutCharacters, 19);
          SetCursorShape(6, 7);
          WriteTextAt(0, 0, uiAttributes.attrBright, ">", 1);
          ShortStr initial = s.cutCharacters;
          EditField(s.cutCharacters, initial, CharRange(0x20, 0xFE), lastKey);
          break;
        }
        case 'E': EditName(cols.backupMask, 20, s.backupMask); break;
        case 'F':
          platformOptions.kermit = platformOptions.kermit == "classic" ? "fast" : "classic";
          break;
      }
      // The edits of A, D and E are given lastKey as well, so an Alt-X that ends one leaves the
      // menu too.
      if (lastKey == kKeyAltX) break;
      if (!redrawWhole) {
        SetCursorShape(8, 7);
        cols = DrawSettings();
      }
    }
    if (redrawWhole) continue;
    // Mark and space parity run the UART at 8 bits and force the eighth: only 7 data bits.
    SavedState& s = savedState;
    // Checked on leaving and not at each key, so stepping from 'O' through 'M' and 'S' to 'N'
    // leaves 8 data bits alone.
    if ((s.parity == 'M' || s.parity == 'S') && s.dataBits != 7) {
      s.dataBits = 7;
      WriteTextAt(1, 25, uiAttributes.attrBright,
                  "Pariteettill\x84 S tai M sallittu vain 7 data  :  8 data -> 7 data", 0);
      PauseTwoSeconds();
      // Back to a fresh menu showing the corrected value. lastKey is cleared there, so "0" or
      // Alt-X has to be pressed again.
      continue;
    }
    // The four line values go out together, after the check, so 'M' or 'S' with 8 data bits does
    // not get this far.
    SerialSetLine(LineSpeed(), s.dataBits, s.stopBits, char(s.parity));
    SetLineReport(ReportedSpeed(LineSpeed()), uint8_t(s.dataBits), s.parity, uint8_t(s.stopBits));
    SetCursorShape(6, 7);
    SetUpdateStyle(s.scrollMode);
    return;
  }
}
