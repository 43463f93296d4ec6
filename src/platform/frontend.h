// The display + keyboard seam. One frontend is active for the whole run: tty (ncursesw in
// the user's terminal), sdl (a window of its own) or headless (framebuffer and scripted keys,
// for tests). Keys are BIOS key words: scan code in the high byte, character in the low byte.
#pragma once
#include <cstdint>

struct Frontend {
  virtual ~Frontend() = default;
  // Takes over the outer terminal or opens the window. false: could not (message printed).
  virtual bool Open() = 0;
  // Gives the outer terminal back (also called from signal and fatal-error paths).
  virtual void Close() = 0;
  // BIOS "key waiting": true when a key word can be read at once. Never blocks.
  virtual bool KeyWaiting() = 0;
  // BIOS "read key": the next key word; waits (without spinning) when none is there.
  virtual uint16_t ReadKey() = 0;
  // Shows what changed in videoMemory. The frontend may skip it when the last present was
  // less than ~15 ms ago, unless force is set.
  virtual void Present(bool force) = 0;
  // Waits up to ms milliseconds for a key, for news on the line (see wake.h) or for a
  // window event; presents pending changes before it waits.
  virtual void WaitForEvent(int ms) = 0;
  // The bell (BEL). Never blocks.
  virtual void Bell() = 0;
  // A tone of the given frequency and length (the graphics bell); may be a bell.
  virtual void Tone(int hz, int ms) { Bell(); }
  // The user's terminal has hung up: nothing more is drawn on it or written to it, and
  // every key read is ALT-Z, so that the program ends as ALT-Z ends it.
  virtual bool TerminalLost() { return false; }
};

// The active frontend; set by the program's start-up (or a test) before the engine is used.
extern Frontend* frontend;
