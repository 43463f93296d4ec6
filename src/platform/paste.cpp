#include "platform/paste.h"

#include <deque>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace {

// A paste larger than this is cut: the rest would only wait in memory for minutes.
constexpr size_t kMaxPasteKeys = size_t(1) << 20;
// Pasted text goes on in pieces of this size while its end marker has not come.
constexpr size_t kPasteChunk = 64 * 1024;

constexpr std::string_view kStartMarker = "\x1b[200~";
constexpr std::string_view kEndMarker = "\x1b[201~";

struct Paste {
  std::deque<uint16_t> keys;
  bool afterCr = false;  // the last character was CR: an LF right after it is the same line end
};
Paste paste;
bool (*pasteHeld)() = nullptr;

void Queue(uint16_t key) {
  if (paste.keys.size() < kMaxPasteKeys) paste.keys.push_back(key);
}

}  // namespace

void PasteText(std::string_view utf8) {
  std::string cp437 = Utf8ToCp437(utf8);
  for (unsigned char c : cp437) {
    bool lf = c == '\n';
    if (lf && paste.afterCr) {
      paste.afterCr = false;
      continue;
    }
    paste.afterCr = c == '\r';
    if (c == '\r' || lf)
      Queue(kKeyEnter);
    else if (c == '\t')
      Queue(kKeyTab);
    else if (c >= 0x20 && c != 0x7F)
      Queue(uint16_t(ScanCodeOf(c) << 8 | c));
  }
}

void HoldPasteWhile(bool (*held)()) { pasteHeld = held; }

bool PasteKeyReady() { return !paste.keys.empty() && !(pasteHeld && pasteHeld()); }

uint16_t TakePasteKey() {
  if (!PasteKeyReady()) return 0;
  uint16_t k = paste.keys.front();
  paste.keys.pop_front();
  return k;
}

bool PastePending() { return !paste.keys.empty(); }

void CancelPaste() { paste = Paste{}; }

void PasteSeesTypedKey(uint16_t key) {
  if (key == kKeyAltX || key == kKeyAltZ) CancelPaste();
}

void PasteBrackets::EndPaste() {
  PasteText(text);
  text.clear();
  inPaste = false;
}

void PasteBrackets::Expire(uint64_t nowMs) {
  if (inPaste && nowMs >= lastByteMs + kStallMs) EndPaste();
}

int PasteBrackets::MsUntilExpiry(uint64_t nowMs) const {
  if (!inPaste) return -1;
  return nowMs >= lastByteMs + kStallMs ? 0 : int(lastByteMs + kStallMs - nowMs);
}

void PasteBrackets::Feed(uint8_t byte, uint64_t nowMs, std::string& passOn) {
  // The first byte after a stall is a key again, even when no one asked for the expiry.
  Expire(nowMs);
  if (inPaste) {
    lastByteMs = nowMs;
    text += char(byte);
    if (text.size() >= kEndMarker.size() &&
        std::string_view(text).substr(text.size() - kEndMarker.size()) == kEndMarker) {
      text.resize(text.size() - kEndMarker.size());
      EndPaste();
    } else if (text.size() >= kPasteChunk) {
      // Keep what may be the start of the end marker, and cut before a UTF-8 sequence.
      size_t cut = text.size() - kEndMarker.size();
      while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80) --cut;
      PasteText(std::string_view(text).substr(0, cut));
      text.erase(0, cut);
    }
    return;
  }
  if (byte == uint8_t(kStartMarker[matched])) {
    if (++matched == kStartMarker.size()) {
      matched = 0;
      inPaste = true;
      lastByteMs = nowMs;
    }
    return;
  }
  if (matched > 0) {
    passOn.append(kStartMarker.substr(0, matched));
    matched = 0;
    Feed(byte, nowMs, passOn);  // it may begin a marker of its own (a second ESC)
    return;
  }
  passOn += char(byte);
}

void PasteBrackets::EndOfInput(std::string& passOn) {
  if (inPaste || matched == 0) return;
  passOn.append(kStartMarker.substr(0, matched));
  matched = 0;
}
