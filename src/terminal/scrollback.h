// The scrollback ring: one 64 KB block of earlier screen lines (160 bytes each: character,
// attribute) with the 24-row screen image kept at ringPos. Positions are 16-bit and wrap,
// so every addition is modulo 65536. The engine writes each line that scrolls off the top
// of a full-height region to ringPos and advances it by 160 (SetScrollSave).
#pragma once
#include <cstdint>

#include "engine/engine.h"

constexpr int kRingBytes = 65536;
constexpr int kLineBytes = 160;
constexpr int kScreenBytes = 3840;    // 24 rows of 80 cells
constexpr int kFallbackBytes = 4000;  // the one screen kept when the ring cannot be had
constexpr int kRingScreensMax = kRingBytes / kScreenBytes;  // 17

// The ring and the engine's line pointer into it: ringPos is the pointer's offset, which
// the engine advances as lines scroll off.
extern FarPtr scrollSave;
inline uint8_t*& scrollbackRing = scrollSave.base;
inline uint16_t& ringPos = scrollSave.offset;
extern uint16_t ringLive;       // the live position while the view is moved back
extern bool scrollbackEnabled;  // the 64 KB ring exists

// Reserves the ring once at start: false when only the 4000-byte screen could be had (the
// caller tells the user); a program without even that cannot run (std::bad_alloc).
bool ReserveScrollback();
// Copies the 24 screen rows into the ring at ringPos / draws them from there.
void SaveScreenToRing();
void ShowScreenFromRing();
// Byte access that wraps at the ring's end (and stays inside the fallback block).
void RingWrite(uint16_t pos, const uint8_t* bytes, int count);
void RingRead(uint16_t pos, uint8_t* bytes, int count);
