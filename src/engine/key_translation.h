// Keyboard translation internals that tests and the start-up's loader may use.
#pragma once
#include <cstddef>
#include <cstdint>

// Whether a KBD.ZNT image's section starts and key count lie inside its size.
bool KeyImageValid(const uint8_t* table, size_t size);
// No key table and no sequence in progress; the hot key stays.
void ClearKeyTable();
// No key table, no hot key, nothing pending (the state at load).
void ResetKeyTranslation();
