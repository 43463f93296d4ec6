// Times as VMS writes them: DD-MMM-YYYY HH:MM:SS.CC, in local time.
#pragma once

#include <time.h>

#include <string>

namespace vmshost {

std::string VmsTime(const timespec& when, bool hundredths = true);
std::string VmsTimeNow(bool hundredths = true);

}  // namespace vmshost
