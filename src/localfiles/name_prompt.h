// The prompt for a file name: the prompt's text, a default made from the name in hand and a
// mask, and the field editor with the characters of file names.
#pragma once
#include <cstdint>

#include "common/pstr.h"

// Writes prompt + " >" and edits a file name; an empty entry keeps result as it was.
void PromptField(const ShortStr& prompt, const ShortStr& initial, const ShortStr& mask,
                 ShortStr& result, uint16_t& key);
