// A line speed: bytes may pass at N bits a second, 10 bits a byte, as on an
// asynchronous serial line with one start and one stop bit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vmshost {

struct Pacer {
  double bytesPerSecond = 0;  // 0: as fast as the other side takes them
  double credit = 0;
  int64_t lastNs = 0;

  void Start(long baud);
  bool Paced() const { return bytesPerSecond > 0; }
  size_t Allowed();  // whole bytes that may pass now
  void Spend(size_t bytes);
  int64_t NsUntilNext() const;  // until one more byte may pass
};

int64_t MonotonicNs();

}  // namespace vmshost
