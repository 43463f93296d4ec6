// The screen helpers, field editor and notices that every screen of the program uses on
// top of the engine: the program-wide key word lastKey, the five menu attributes, cursor
// placement and clearing, the key wait, the field editor EditField, and the two notices.
#pragma once
#include <bitset>
#include <cstdint>
#include <string_view>

#include "common/pstr.h"
#include "platform/keys.h"

// The key that ended the last operation (0 = none). ALT-X here sends every caller back
// towards the main menu.
extern uint16_t lastKey;

// The five PC attributes of menus and dialogs, derived from the engine's attribute table
// in savedState.engineState (atrib_malli[b xor n], b = the low byte of normal_reverse).
struct UiAttributes {
  uint8_t attrNormal;           // n = 0: menu items, plain text
  uint8_t attrBright;           // n = 1: headings, prompts, field editing
  uint8_t attrBrightUnderline;  // n = 3: file list rows
  uint8_t attrReverse;          // n = 8: highlighted items, notices
  uint8_t attrReverseBlink;     // n = 12: the key in error notices
};
extern UiAttributes uiAttributes;

// A direct system call's result waiting to be reported: bit 12 (1000h) marks it pending,
// the low byte is the error number.
extern uint16_t pendingDosError;
// The number the I/O error notice showed last (0 before any), for a caller that tells
// someone else why an operation failed.
extern uint16_t lastIOError;

// A set of CP437 characters, as EditField's allowed set.
using CharSet = std::bitset<256>;
CharSet CharRange(uint8_t first, uint8_t last);
CharSet CharsOf(std::string_view chars);

void DeriveUiAttributes();
void MoveCursorTo(uint16_t x, uint16_t y);
void ClearToEol(uint16_t x, uint16_t y);
void ClearScreen();
void ResetRendition();
void WaitKey(uint16_t& key);
// For a loop that waits for a key and nothing else: sleeps until a key, news from the line,
// a signal or a window event, or kKeyIdleWaitMs at the most.
constexpr int kKeyIdleWaitMs = 500;
void IdleUntilEvent();
// Edits text at the cursor. Character 0 in allowed: letters as typed; otherwise 255 in
// allowed asks for upper case. key returns Enter, ALT-Q or ALT-X.
void EditField(ShortStr& text, const ShortStr& initial, CharSet allowed, uint16_t& key);
void NotSucceededNotice();
// Row 25 from column 51, beside a file manager's notice that the list does not fit: which
// page (from 0) of how many is shown, and the keys that turn them.
void ShowPageNumber(int page, int pages);
void IOErrorNotice(bool& failed);
