// The state file: the SavedState record followed by the last screens of the scrollback
// ring. It carries the whole working state from one run to the next.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shell/saved_state.h"

// The notice shown when a state file cannot be taken.
inline constexpr const char* kStateNotTakenNotice =
    " Talletus ei onnistunut!  Jatka painamalla jotakin !";

// Checks the bytes of a whole state file: size, signature, every length byte, count and
// index of the record, and the screen bytes its count promises. On success record holds
// the record and screenCount the images that follow it (at data + kSavedStateSize).
bool CheckStateFile(const uint8_t* data, size_t size, SavedState& record, int& screenCount);
// The bytes WriteStateFile stores: the record with the signature and the count set, and
// count screens of the ring ending with the one at ringPos.
std::vector<uint8_t> EncodeStateFile(int count);
