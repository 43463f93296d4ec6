// The configuration files read at start-up: ATRIB.ZNT (screen attributes, optional) and
// KBD.ZNT (keyboard translation and its help page, required), and the loader they share.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/pstr.h"

// A block of memory taken once and kept for the whole run; it starts on a 16-byte boundary
// so that paragraph offsets from its start address its parts.
struct MemoryBlock {
  uint8_t* data = nullptr;
  uint32_t size = 0;  // bytes the file filled
};

enum LoadPolicy : int {
  kMissingEndsProgram = 0,  // message on its own line, exit code 0
  kMissingNoBlock = 1,
  kMissingBuiltIn = 2,      // the built-in block: an empty one (no file uses this)
};

// Reserves size bytes on a 16-byte boundary; fails for 65,536 bytes or more, or when the
// memory is not there. A 65,535-byte request gets the whole 64 KB.
void AllocAligned(MemoryBlock& block, uint32_t size, bool& failed);
// Reads the whole file (located in the current or the home directory) into a new block.
void LoadFileToMemory(MemoryBlock& block, const ShortStr& name, int policy);

// Whether a KBD.ZNT image can be followed everywhere: section starts, key count, every
// sequence of a key word ended inside the image, the help page's records ended inside it.
bool KeyboardImageValid(const uint8_t* image, size_t size);

// ATRIB.ZNT: its first 17 bytes into bytes 1..17 of the engine state in savedState,
// then DeriveUiAttributes and RestoreState. A missing file (or one shorter than 17 bytes)
// leaves the built-in attributes.
void LoadAttributeFile();
// KBD.ZNT: a missing or damaged one ends the program with its message; otherwise the image
// goes to the engine and its help page is kept for DrawKeyHelpPage.
void LoadKeyboardFile();
// Draws the key-layout help page of KBD.ZNT with the attributes of the saved engine state.
void DrawKeyHelpPage();

// The loaded KBD.ZNT image (empty until LoadKeyboardFile).
extern MemoryBlock keyboardImage;
