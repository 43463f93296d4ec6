/*
 * Decodes terminal input one byte at a time into a queue of key words. Feed first expires a stale
 * sequence, then acts by state: Ground handles a first byte, while the other states gather the
 * rest of an escape sequence or UTF-8 character. Finished sequences go through Csi or Ss3 to
 * Special for named keys and to Plain for characters. altPending carries an ESC prefix across
 * these steps and is cleared once the key is done. A lone ESC comes out only through Expire, so
 * the caller has to call it when MsUntilExpiry runs out, or the key stays held until the next
 * byte.
 */
#include "platform/key_decoder.h"

#include <cstdlib>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace {
// These bits equal xterm's parameter less one, so Modifiers passes the low three through
// unchanged.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

uint16_t Word(NamedKey key, int mod) {
  return NamedKeyWord(key, (mod & kShift) != 0, (mod & kCtrl) != 0, (mod & kAlt) != 0);
}

// xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4, meta 8 counted as alt).
int Modifiers(int param) {
  // 0 and 1 both mean no modifier. Parameter 6 gives 5, shift with ctrl; 9 gives 8, which becomes
  // alt.
  if (param < 2) return 0;
  int m = param - 1;
  return (m & 7) | ((m & 8) ? kAlt : 0);
}
}  // namespace

uint16_t KeyDecoder::TakeKey() {
  if (keys.empty()) return 0;
  uint16_t k = keys.front();
  keys.pop_front();
  return k;
}

void KeyDecoder::Plain(uint8_t b, bool alt) {
  if (b == 0x7F) return Emit(Word(NamedKey::Backspace, alt ? kAlt : 0));
  if (b == 0x00) return Emit(kKeyNul);
  if (!alt) {
    // Enter itself arrives as 0Dh, which leaves 0Ah free to stand for Ctrl-Enter.
    if (b == 0x0A) return Emit(Word(NamedKey::Enter, kCtrl));
    return Emit(CharacterKey(b));
  }
  switch (b) {
    case 0x0D: return Emit(Word(NamedKey::Enter, kAlt));
    case 0x08: return Emit(Word(NamedKey::Backspace, kAlt));
    case 0x09: return Emit(Word(NamedKey::Tab, kAlt));
    case 0x1B: return Emit(Word(NamedKey::Esc, kAlt));
    default: break;
  }
  // A control code with ALT counts as its letter: 18h gives ALT-X. Codes 08h, 09h and 0Dh must be
  // caught above, or they would turn into ALT-H, ALT-I and ALT-M.
  if (b >= 1 && b <= 26) return Emit(AltLetterKey(char('A' + b - 1)));
  uint8_t scan = ScanCodeOf(b);
  if (scan != 0 && b >= 0x20) return Emit(AltCharacterKey(b));
  Emit(uint16_t(scan << 8 | b));
}

void KeyDecoder::Special(NamedKey key, int mod) { Emit(Word(key, mod)); }

bool KeyDecoder::SharedFinal(char final, int mod) {
  switch (final) {
    case 'A': Special(NamedKey::Up, mod); return true;
    case 'B': Special(NamedKey::Down, mod); return true;
    case 'C': Special(NamedKey::Right, mod); return true;
    case 'D': Special(NamedKey::Left, mod); return true;
    case 'H': Special(NamedKey::Home, mod); return true;
    case 'F': Special(NamedKey::End, mod); return true;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': Special(FunctionKey(final - 'P' + 1), mod); return true;
    default: return false;
  }
}

void KeyDecoder::Csi(char final) {
  // Parameters: "p1;p2;p3"; missing ones are 1.
  int p[3] = {1, 1, 1};
  int n = 0;
  const char* s = params.c_str();
  // An empty parameter keeps its 1, and strtol itself moves s past the digits. "1;5" with final A
  // leaves p[1] at 5, hence Ctrl-Up.
  while (*s && n < 3) {
    if (*s >= '0' && *s <= '9') {
      p[n] = int(std::strtol(s, const_cast<char**>(&s), 10));
      if (p[n] > 9999) p[n] = 9999;
    }
    if (*s == ';')
      ++s, ++n;
    else if (*s)
      ++s;
  }
  int mod = Modifiers(p[1]) | (altPending ? kAlt : 0);
  if (SharedFinal(final, mod)) return;
  switch (final) {
    case 'Z': return Special(NamedKey::Tab, kShift);
    case '~':
    case '^':
    case '$':
    case '@': break;
    default: return;  // a sequence of no key of ours: swallowed whole
  }
  // rxvt tells the modifier by the final byte instead of a parameter: ESC [ 3 ^ is Ctrl-Del.
  if (final == '^') mod |= kCtrl;
  if (final == '$') mod |= kShift;
  if (final == '@') mod |= kCtrl | kShift;
  // clang-format off
  switch (p[0]) {
    case 1: case 7: return Special(NamedKey::Home, mod);
    case 2: return Special(NamedKey::Ins, mod);
    case 3: return Special(NamedKey::Del, mod);
    case 4: case 8: return Special(NamedKey::End, mod);
    case 5: return Special(NamedKey::PgUp, mod);
    case 6: return Special(NamedKey::PgDn, mod);
    case 11: case 12: case 13: case 14: case 15: return Special(FunctionKey(p[0] - 10), mod);
    // The numbering skips 16 and 22, so the offset grows by one after each gap: 15 is F5, 17 is
    // F6, 21 is F10 and 23 is F11.
    case 17: case 18: case 19: case 20: case 21: return Special(FunctionKey(p[0] - 11), mod);
    case 23: case 24: return Special(FunctionKey(p[0] - 12), mod);
    case 27: {  // xterm's modifyOtherKeys: CSI 27 ; modifier ; code ~
      int code = p[2];
      if (code <= 0 || code > 0x7F) return;
      // Ctrl folds the code into a control character as a terminal would: 27;5;97 turns 61h into
      // 01h.
      if ((mod & kCtrl) && code >= '@' && code <= 0x7F) code &= 0x1F;
      return Plain(uint8_t(code), (mod & kAlt) != 0);
    }
    default: return;
  }
  // clang-format on
}

void KeyDecoder::Ss3(char final, int modifier) {
  int mod = Modifiers(modifier) | (altPending ? kAlt : 0);
  if (SharedFinal(final, mod)) return;
  switch (final) {
    case 'a': return Special(NamedKey::Up, kCtrl);  // rxvt's Ctrl-arrows
    case 'b': return Special(NamedKey::Down, kCtrl);
    case 'c': return Special(NamedKey::Right, kCtrl);
    case 'd': return Special(NamedKey::Left, kCtrl);
    case 'M': return Special(NamedKey::Enter, 0);  // the keypad in application mode
    case 'j': return Plain('*', false);
    case 'k': return Plain('+', false);
    case 'l': return Plain(',', false);
    case 'm': return Plain('-', false);
    case 'n': return Plain('.', false);
    case 'o': return Plain('/', false);
    default:
      // The keypad digits follow each other from p to y, so p is 0 and y is 9.
      if (final >= 'p' && final <= 'y') return Plain(uint8_t('0' + final - 'p'), false);
      return;
  }
}

void KeyDecoder::Ground(uint8_t b, uint64_t nowMs) {
  if (b == 0x1B) {
    state = State::Esc;
    startMs = nowMs;
    return;
  }
  if (b < 0x80) {
    Plain(b, altPending);
    altPending = false;
    return;
  }
  if (utf8) {
    // C0h, C1h and F5h upwards never start a valid UTF-8 character. They and stray continuation
    // bytes leave utf8Need at 0 and fall through to the meta-bit reading below.
    if (b >= 0xC2 && b <= 0xDF)
      utf8Need = 1, codePoint = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF)
      utf8Need = 2, codePoint = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4)
      utf8Need = 3, codePoint = b & 0x07;
    else
      utf8Need = 0;
    if (utf8Need > 0) {
      state = State::Utf8;
      startMs = nowMs;
      return;
    }
  }
  // Not UTF-8: a letter of the terminal's 8-bit set, or the meta bit as ALT.
  if (!utf8 && eightBit[b - 0x80] != 0) {
    // A letter with no CP437 counterpart is dropped without a key.
    if (int c = UnicodeToCp437(eightBit[b - 0x80]); c >= 0) Emit(CharacterKey(uint8_t(c)));
    altPending = false;
    return;
  }
  // F8h becomes 78h with ALT, the same key as ESC x.
  Plain(uint8_t(b & 0x7F), true);
  altPending = false;
}

void KeyDecoder::Feed(uint8_t b, uint64_t nowMs) {
  // A byte that comes after the wait is a key of its own, not the end of a sequence.
  Expire(nowMs);
  switch (state) {
    case State::Ground: return Ground(b, nowMs);
    case State::Esc:
      if (b == '[') {
        state = State::Csi;
        params.clear();
        return;
      }
      if (b == 'O') {
        state = State::Ss3;
        params.clear();
        return;
      }
      // The first ESC becomes the ALT prefix of what follows, so ESC ESC [ A is ALT-Up. A further
      // ESC pushes the oldest out as a key, and the wait starts anew.
      if (b == 0x1B) {
        if (altPending) Emit(kKeyEsc);
        altPending = true;
        startMs = nowMs;
        return;
      }
      // The state is reset before the call because Ground changes it only when the byte opens a
      // new sequence.
      state = State::Ground;
      altPending = true;
      return Ground(b, nowMs);
    case State::Csi:
      if (params.empty() && b == '[') {
        state = State::CsiBracket;
        return;
      }
      // $ lies in the intermediate range but is kept out, since it ends rxvt's shifted keys such
      // as ESC [ 3 $.
      if ((b >= 0x30 && b <= 0x3F) || (b >= 0x20 && b <= 0x2F && b != '$')) {
        // Bytes past 32 are still consumed, so an overlong sequence ends at its final byte and
        // doesn't spill out as typed text.
        if (params.size() < 32) params += char(b);
        return;
      }
      state = State::Ground;
      if ((b >= 0x40 && b <= 0x7E) || b == '$') {
        Csi(char(b));
        altPending = false;
        return;
      }
      altPending = false;
      return Ground(b, nowMs);  // a broken sequence: the byte counts on its own
    case State::CsiBracket:     // the Linux console's F1..F5: ESC [ [ A..E
      state = State::Ground;
      if (b >= 'A' && b <= 'E') Special(FunctionKey(b - 'A' + 1), altPending ? kAlt : 0);
      altPending = false;
      return;
    case State::Ss3:
      if (b >= '0' && b <= '9' && params.size() < 2) {
        params += char(b);
        return;
      }
      state = State::Ground;
      // Without digits the modifier is 1, meaning none; ESC O 5 P gives Ctrl-F1.
      Ss3(char(b), params.empty() ? 1 : std::atoi(params.c_str()));
      altPending = false;
      return;
    case State::Utf8:
      if ((b & 0xC0) != 0x80) {
        state = State::Ground;
        altPending = false;
        return Ground(b, nowMs);  // the broken character is dropped
      }
      // Each continuation byte adds six bits: C3h A9h gives 3, then 3 * 64 + 29h = E9h.
      codePoint = (codePoint << 6) | (b & 0x3F);
      if (--utf8Need > 0) return;
      state = State::Ground;
      altPending = false;
      if (int c = UnicodeToCp437(codePoint); c >= 0) Emit(CharacterKey(uint8_t(c)));
      return;
  }
}

// The wait runs from the ESC or UTF-8 lead byte and isn't renewed by the bytes after it. With a
// start at 1000, a call at 1010 returns 15.
int KeyDecoder::MsUntilExpiry(uint64_t nowMs) const {
  if (state == State::Ground) return -1;
  uint64_t due = startMs + kEscWaitMs;
  return nowMs >= due ? 0 : int(due - nowMs);
}

void KeyDecoder::Expire(uint64_t nowMs) {
  if (state == State::Ground || nowMs < startMs + kEscWaitMs) return;
  switch (state) {
    case State::Esc:
      // Two ESCs and then silence are two ESC keys, the first held in altPending.
      if (altPending) Emit(kKeyEsc);
      Emit(kKeyEsc);
      break;
    case State::Csi:  // ALT-[ typed, or a sequence cut off
      if (params.empty()) Emit(AltCharacterKey('['));
      break;
    case State::Ss3:  // ALT-O typed
      if (params.empty()) Emit(AltLetterKey('O'));
      break;
    // A cut-off UTF-8 character or console sequence is dropped, as is a CSI or SS3 that already
    // has parameters.
    default: break;
  }
  state = State::Ground;
  altPending = false;
}
