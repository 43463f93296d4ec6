/*
 * Turns a timestamp into local-time text; the current-time variant reads the realtime clock and
 * goes through the same formatter.
 */
#include "vms_time.h"

#include <cstdio>

namespace vmshost {

std::string VmsTime(const timespec& when, bool hundredths) {
  static const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                  "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  tm parts{};
  time_t seconds = when.tv_sec;
  localtime_r(&seconds, &parts);
  char text[48];
  // tm_mon counts from 0, so it indexes the table directly.
  std::snprintf(text, sizeof text, "%02d-%s-%04d %02d:%02d:%02d", parts.tm_mday,
                kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min,
                parts.tm_sec);
  std::string out = text;
  if (hundredths) {
    // Cut, not rounded: 999999999 ns gives .99, so nothing ever carries into the seconds already
    // written.
    std::snprintf(text, sizeof text, ".%02d", static_cast<int>(when.tv_nsec / 10000000));
    out += text;
  }
  return out;
}

std::string VmsTimeNow(bool hundredths) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return VmsTime(now, hundredths);
}

}  // namespace vmshost
