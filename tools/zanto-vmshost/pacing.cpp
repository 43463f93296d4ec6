#include "pacing.h"

#include <time.h>

#include <algorithm>
#include <limits>

namespace vmshost {

int64_t MonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void Pacer::Start(long baud) {
  bytesPerSecond = baud > 0 ? double(baud) / 10.0 : 0;
  credit = 0;
  lastNs = MonotonicNs();
}

size_t Pacer::Allowed() {
  if (!Paced()) return std::numeric_limits<size_t>::max();
  int64_t now = MonotonicNs();
  credit += double(now - lastNs) * bytesPerSecond / 1e9;
  lastNs = now;
  // A line idle for a while does not save up a burst: at most 5 ms worth, and one byte.
  credit = std::min(credit, std::max(1.0, bytesPerSecond * 0.005));
  return static_cast<size_t>(credit);
}

void Pacer::Spend(size_t bytes) {
  if (Paced()) credit -= static_cast<double>(bytes);
}

int64_t Pacer::NsUntilNext() const {
  if (!Paced() || credit >= 1) return 0;
  return static_cast<int64_t>((1 - credit) * 1e9 / bytesPerSecond) + 1;
}

}  // namespace vmshost
