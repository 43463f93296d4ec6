#include "core/ui.h"

#include <string>

#include "core/saved_state.h"
#include "engine/engine.h"
#include "localfiles/dosfs/dosfs.h"
#include "platform/frontend.h"

uint16_t lastKey = 0;
UiAttributes uiAttributes{0x07, 0x0F, 0x09, 0x70, 0xF0};
uint16_t pendingDosError = 0;
uint16_t lastIOError = 0;

CharSet CharRange(uint8_t first, uint8_t last) {
  CharSet s;
  for (int c = first; c <= last; ++c) s.set(size_t(c));
  return s;
}

CharSet CharsOf(std::string_view chars) {
  CharSet s;
  for (unsigned char c : chars) s.set(c);
  return s;
}

void DeriveUiAttributes() {
  // Block byte k + 1 holds work byte k: atrib_malli at 1..16, normal_reverse's low byte at 17.
  const uint8_t* block = savedState.engineState.bytes;
  auto entry = [&](int n) { return block[1 + ((block[17] ^ n) & 0x0F)]; };
  uiAttributes.attrNormal = entry(0);
  uiAttributes.attrBright = entry(1);
  uiAttributes.attrBrightUnderline = entry(3);
  uiAttributes.attrReverse = entry(8);
  uiAttributes.attrReverseBlink = entry(12);
}

void MoveCursorTo(uint16_t x, uint16_t y) {
  WriteTextAt(x, y, uiAttributes.attrNormal, ShortStr(), 1);
}

void ClearToEol(uint16_t x, uint16_t y) {
  MoveCursorTo(x, y);
  FeedString("\x1b[K");
}

void ClearScreen() {
  ClearToEol(1, 25);
  FeedString("\x1b[H\x1b[J");
}

void ResetRendition() { FeedString("\x1b[m\x1b[?7h"); }

void IdleUntilEvent() {
  // Loops that only wait for a key do not count polls as time, so they may sleep until
  // something happens instead of waking every millisecond.
  if (frontend) frontend->WaitForEvent(kKeyIdleWaitMs);
}

void WaitKey(uint16_t& key) {
  for (;;) {
    PollKey(key);
    if (key != 0) return;
    IdleUntilEvent();
  }
}

namespace {
bool IsBlank(uint8_t c) { return c == ' ' || c == 0; }

void PadTo(std::string& s, size_t width) { s.resize(width, ' '); }

// The first blank of the run of blanks that ends the field; unchanged when the last column
// holds a character.
int EndPosition(const std::string& s, int pos) {
  if (s.empty() || s.back() != ' ') return pos;
  size_t last = s.find_last_not_of(' ');
  return last == std::string::npos ? 1 : int(last) + 2;
}
}  // namespace

void EditField(ShortStr& text, const ShortStr& initial, CharSet allowed, uint16_t& key) {
  bool upcase = false;
  if (!allowed[0] && allowed[255]) {
    upcase = true;
    allowed.reset(255);
  }
  const bool blankAllowed = allowed[' '];

  uint16_t x, y;
  GetCursor(x, y);
  if (x < 1) x = 1;
  if (x > 80) x = 80;
  size_t width = size_t(81 - x);
  uint16_t under[80];
  ReadScreen(under, uint16_t(width), x, y);
  for (size_t i = size_t(initial.size()); i < width; ++i) {
    if (!IsBlank(uint8_t(under[i] & 0xFF))) {
      width = i;
      break;
    }
  }
  if (width == 0) width = 1;

  std::string s = initial.str();
  bool insert = false;
  int pos = 1;
  for (;;) {
    PadTo(s, width);
    WriteTextAt(x, y, uiAttributes.attrBright, ShortStr(s), 0);
    MoveCursorTo(uint16_t(x + pos - 1), y);
    WaitKey(key);
    if (key == kKeyEnter || key == kKeyAltQ) {
      s.erase(s.find_last_not_of(' ') + 1);
      if (!blankAllowed) s = s.substr(0, s.find(' '));
      break;
    }
    if (key == kKeyAltX) {
      WriteTextAt(x, y, uiAttributes.attrNormal, ShortStr(std::string(width, ' ')), 0);
      s = initial.str();
      break;
    }
    switch (key) {
      case kKeyBackspace:
        if (pos > 1) --pos;
        s.erase(size_t(pos - 1), 1);
        continue;
      case kKeyDel: s.erase(size_t(pos - 1), 1); continue;
      case kKeyHome: pos = 1; continue;
      case kKeyLeft:
        if (pos > 1) --pos;
        continue;
      case kKeyRight:
        if (pos < int(width)) ++pos;
        continue;
      case kKeyEnd: pos = EndPosition(s, pos); continue;
      case kKeyIns:
        insert = !insert;
        if (insert)
          SetCursorShape(0, 7);
        else
          SetCursorShape(6, 7);
        continue;
      default: break;
    }
    uint8_t c = uint8_t(key & 0xFF);
    if (c == 0 && key != kKeyNul) continue;
    if (upcase && c >= 'a' && c <= 'z') c = uint8_t(c - 32);
    if (!allowed[c] && c != ' ') continue;
    if (insert) {
      s.insert(size_t(pos - 1), 1, char(c));
      PadTo(s, width);
    } else {
      s[size_t(pos - 1)] = char(c);
    }
    if (pos < int(width)) ++pos;
    if (!blankAllowed) {
      size_t blank = s.find(' ');
      if (blank != std::string::npos) {
        s.erase(blank);
        if (int(blank) + 1 <= pos) {
          PadTo(s, width);
          pos = EndPosition(s, pos);
        }
      }
    }
  }
  SetCursorShape(6, 7);
  text = ShortStr(s);
}

void NotSucceededNotice() {
  FeedString("\a");
  WriteTextAt(1, 25, uiAttributes.attrReverse, "        EI ONNISTUNUT!  Jatka ", 1);
  WriteTextAt(0, 0, uiAttributes.attrReverseBlink, " ESC ", 1);
  WriteTextAt(0, 0, uiAttributes.attrReverse, " ja yrit\x84 uudelleen!       ", 1);
}

void ShowPageNumber(int page, int pages) {
  WriteTextAt(51, 25, uiAttributes.attrNormal,
              Concat({"  PgDn/PgUp: sivu ", std::to_string(page + 1), "/", std::to_string(pages)}),
              0);
}

void IOErrorNotice(bool& failed) {
  failed = false;
  int number = 0;
  // The file layer's last error is taken as DOS's IOResult takes it: read and cleared.
  if (pendingDosError != 0)
    number = pendingDosError & 0xFF;
  else
    number = TakeDosError();
  pendingDosError = 0;
  if (number == 0) return;
  lastIOError = uint16_t(number);
  ClearToEol(1, 1);
  ShortStr msg("IO-virhe ");
  msg.Append(std::to_string(number));
  msg.Append("! Jatka ");
  WriteTextAt(1, 1, uiAttributes.attrReverse, msg, 1);
  WriteTextAt(0, 0, uiAttributes.attrReverseBlink, "ESC", 1);
  do WaitKey(lastKey);
  while (lastKey != kKeyEsc && lastKey != kKeyAltX);
  failed = true;
  ClearToEol(1, 1);
}
