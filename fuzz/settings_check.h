// What the option targets hold every setting to: each within its accepted values, and a
// home directory that file names can be appended to.
#pragma once
#include <initializer_list>
#include <string_view>

#include "core/line_speed.h"
#include "core/saved_state.h"
#include "core/ui.h"

inline bool OneOf(long v, std::initializer_list<long> accepted) {
  for (long a : accepted)
    if (v == a) return true;
  return false;
}

inline bool SettingsValid() {
  const SavedState& s = savedState;
  return SupportedSpeed(LineSpeed()) && OneOf(s.dataBits, {7, 8}) && OneOf(s.stopBits, {1, 2}) &&
         std::string_view("MSNEO").find(char(s.parity)) != std::string_view::npos &&
         OneOf(noLocalEcho, {0, 1}) && OneOf(s.usAscii, {0, 1}) &&
         OneOf(s.scrollMode, {0, 1, 2, 256, 257, 258}) && s.conversionMode >= '0' &&
         s.conversionMode <= '5' && screensToKeep <= 17 && OneOf(s.serialPort, {1, 2, 3, 4}) &&
         OneOf(s.nameSource, {0, 1, 2}) && OneOf(s.hostType, {0, 1}) && !homeDirectory.empty() &&
         (homeDirectory.view().back() == '\\' || homeDirectory.view().back() == ':');
}
