// KBD.ZNT as the screens read it: the whole image's check, and the key-layout help page
// that its section 0 holds, which terminal mode's ALT-H shows.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/memory_block.h"

// The loaded KBD.ZNT image (empty until the start-up's LoadKeyboardFile).
extern MemoryBlock keyboardImage;

// Whether a KBD.ZNT image can be followed everywhere: section starts, key count, every
// sequence of a key word ended inside the image, the help page's records ended inside it.
bool KeyboardImageValid(const uint8_t* image, size_t size);

// Draws the key-layout help page of keyboardImage with the attributes of the saved engine
// state.
void DrawKeyHelpPage();
