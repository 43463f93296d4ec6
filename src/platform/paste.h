// Text pasted into a frontend (the window's clipboard, a terminal's bracketed paste) reaches
// the program as typed keys: CP437 characters, each line end one Enter. Like the bytes of a
// macro file the keys are held while the host has sent XOFF, so a long paste never overruns
// the host. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// What holds the paste's keys back: the host's XOFF, which the serial line above this layer
// keeps, so the program gives it when it chooses its frontend. Until then nothing holds
// them.
void HoldPasteWhile(bool (*held)());

// Queues the keys of a UTF-8 text behind those of earlier pastes. Tab stays a Tab; other
// control characters and characters CP437 lacks are dropped.
void PasteText(std::string_view utf8);
// A key of the paste may be typed now (there is one and nothing holds it back).
bool PasteKeyReady();
// The next key of the paste; 0 when none is ready.
uint16_t TakePasteKey();
// Keys remain, whether held back or not.
bool PastePending();
void CancelPaste();
// A key the user typed: ALT-X and ALT-Z end a paste that is still going, so the rest of it
// does not become choices of the menu that comes next.
void PasteSeesTypedKey(uint16_t key);

// Picks bracketed paste (ESC [ 200 ~ text ESC [ 201 ~) out of a terminal's key bytes and
// hands the text to PasteText. Time is given by the caller, as to the key decoder.
struct PasteBrackets {
  // A paste that has had no byte for this long is over though its end marker has not
  // come: a terminal that never sends the marker must not take the keys typed after it.
  static constexpr int kStallMs = 1000;

  // One byte of input. Bytes that belong to no paste are appended to passOn, sometimes
  // several at once (ESC [ 2 that turned out to be a key, not a paste).
  void Feed(uint8_t byte, uint64_t nowMs, std::string& passOn);
  // The end of a read: a start marker that is only partly there is given back as key bytes
  // (a lone ESC must reach the key decoder in time).
  void EndOfInput(std::string& passOn);
  // Ends a paste that has stalled; its text so far is pasted.
  void Expire(uint64_t nowMs);
  // Milliseconds until Expire has something to do; -1 when no paste is going on.
  int MsUntilExpiry(uint64_t nowMs) const;
  bool InPaste() const { return inPaste; }

 private:
  bool inPaste = false;
  uint64_t lastByteMs = 0;  // of the paste going on
  size_t matched = 0;       // bytes of the start marker seen so far
  std::string text;         // the paste so far, with a possible part of the end marker

  void EndPaste();
};
