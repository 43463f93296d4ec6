// The configuration files read at start-up: ATRIB.ZNT (screen attributes, optional) and
// KBD.ZNT (keyboard translation and its help page, required), and the loader they share.
#pragma once
#include <cstdint>

#include "common/memory_block.h"
#include "common/pstr.h"

enum LoadPolicy : int {
  kMissingEndsProgram = 0,  // message on its own line, exit code 0
  kMissingNoBlock = 1,
  kMissingBuiltIn = 2,  // the built-in block: an empty one (no file uses this)
};

// Reserves size bytes on a 16-byte boundary; fails for 65,536 bytes or more, or when the
// memory is not there. A 65,535-byte request gets the whole 64 KB.
void AllocAligned(MemoryBlock& block, uint32_t size, bool& failed);
// Reads the whole file (located in the current or the home directory) into a new block.
void LoadFileToMemory(MemoryBlock& block, const ShortStr& name, int policy);

// ATRIB.ZNT: its first 17 bytes into bytes 1..17 of the engine state in savedState,
// then DeriveUiAttributes and RestoreState. A missing file (or one shorter than 17 bytes)
// leaves the built-in attributes.
void LoadAttributeFile();
// KBD.ZNT: a missing or damaged one ends the program with its message; otherwise the image
// goes to the engine and into keyboardImage, whose help page terminal mode shows.
void LoadKeyboardFile();
