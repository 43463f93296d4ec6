// The line speeds the program offers, and how a speed is kept in the state record, whose
// field has 16 bits: speeds up to 65535 stand as they are, 115200 and 230400 as hundreds of
// baud (1152 and 2304), which no older state file holds, since none ever took a speed that
// is not in the list.
#pragma once
#include <cstdint>

inline constexpr uint32_t kLineSpeeds[] = {110,  150,   300,   600,   1200,   2400,  4800,
                                           9600, 19200, 38400, 57600, 115200, 230400};

bool SupportedSpeed(uint32_t baud);
uint16_t StoredSpeed(uint32_t baud);
uint32_t SpeedFromStored(uint16_t stored);

// savedState's lineSpeed in baud, and set from baud.
uint32_t LineSpeed();
void SetLineSpeed(uint32_t baud);

// The speed in the 16 bits the engine's DECREPTPARM reply reads: its fastest code covers
// every speed from 19210 on, so a faster one is reported as 65535.
uint16_t ReportedSpeed(uint32_t baud);
