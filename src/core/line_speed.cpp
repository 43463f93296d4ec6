#include "core/line_speed.h"

#include <algorithm>

#include "core/saved_state.h"

bool SupportedSpeed(uint32_t baud) {
  return std::find(std::begin(kLineSpeeds), std::end(kLineSpeeds), baud) != std::end(kLineSpeeds);
}

uint16_t StoredSpeed(uint32_t baud) { return uint16_t(baud > 0xFFFF ? baud / 100 : baud); }

uint32_t SpeedFromStored(uint16_t stored) {
  uint32_t hundreds = uint32_t(stored) * 100;
  return hundreds > 0xFFFF && SupportedSpeed(hundreds) ? hundreds : stored;
}

uint32_t LineSpeed() { return SpeedFromStored(savedState.lineSpeed); }

void SetLineSpeed(uint32_t baud) { savedState.lineSpeed = StoredSpeed(baud); }

uint16_t ReportedSpeed(uint32_t baud) { return uint16_t(std::min<uint32_t>(baud, 0xFFFF)); }
