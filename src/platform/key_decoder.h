// Turns the bytes a terminal sends for keys into BIOS key words: xterm, rxvt, tmux and
// Linux console sequences, ALT as an ESC prefix or as the meta bit, UTF-8 text as CP437.
// Time is given by the caller, so the decoder is a plain state machine.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "platform/keys.h"

struct KeyDecoder {
  // How long an ESC waits for the key it prefixes; a lone ESC is ESC.
  static constexpr int kEscWaitMs = 25;
  bool utf8 = true;  // false: bytes 80h..FFh carry the meta bit, or are letters:
  // the characters of bytes 80h..FFh in an 8-bit character set (Latin-1's ä for E4h); 0 for
  // a byte that is the meta bit and a 7-bit key.
  char32_t eightBit[128] = {};

  void Feed(uint8_t byte, uint64_t nowMs);
  // Ends what waits for a follow-up that has not come in time (a lone ESC, say).
  void Expire(uint64_t nowMs);
  // Milliseconds until Expire has something to do; -1 when nothing waits.
  int MsUntilExpiry(uint64_t nowMs) const;
  bool HasKey() const { return !keys.empty(); }
  uint16_t TakeKey();

 private:
  enum class State { Ground, Esc, Csi, CsiBracket, Ss3, Utf8 };
  State state = State::Ground;
  uint64_t startMs = 0;
  bool altPending = false;  // an ESC before this key: the key gets ALT
  std::string params;       // CSI parameter and intermediate bytes
  char32_t codePoint = 0;
  int utf8Need = 0;
  std::deque<uint16_t> keys;

  void Ground(uint8_t b, uint64_t nowMs);
  void Plain(uint8_t b, bool alt);
  // The finals that CSI and SS3 share: the cursor keys, Home, End, F1..F4.
  bool SharedFinal(char final, int modifier);
  void Csi(char final);
  void Ss3(char final, int modifier);
  void Special(NamedKey key, int modifier);
  void Emit(uint16_t key) { keys.push_back(key); }
};
