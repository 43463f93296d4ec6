#include "core/line_speed.h"

#include <algorithm>
#include <string>

#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"

ShortStr refusedSpeed;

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

void NoticeRefusedSpeed() {
  if (refusedSpeed.empty()) return;
  uint16_t screen[2000];
  ReadScreen(screen, 2000, 1, 1);
  ShortStr list(" Nopeudet:");
  for (uint32_t baud : kLineSpeeds) {
    list.Append(' ');
    list.Append(std::to_string(baud));
  }
  ClearToEol(1, 24);
  WriteTextAt(1, 24, uiAttributes.attrNormal, list, 0);
  ClearToEol(1, 25);
  WriteTextAt(1, 25, uiAttributes.attrBright,
              Concat({" Linjanopeutta ", refusedSpeed.view().substr(0, 20),
                      " ei tueta!  Jatka painamalla jotakin !"}),
              0);
  uint16_t key = 0;
  WaitKey(key);
  WriteScreen(screen, 2000, 1, 1);
  refusedSpeed.clear();
}
