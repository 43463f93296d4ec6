#include "platform/wake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>

namespace {
std::atomic<uint64_t> progress{0};
int OpenWakeFd() { return eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }
}  // namespace

int WakeFd() {
  static int fd = OpenWakeFd();
  return fd;
}

void WakeMain() {
  progress.fetch_add(1, std::memory_order_release);
  uint64_t one = 1;
  ssize_t r = write(WakeFd(), &one, sizeof one);
  (void)r;
}

void DrainWake() {
  uint64_t v;
  ssize_t r = read(WakeFd(), &v, sizeof v);
  (void)r;
}

uint64_t LineProgress() { return progress.load(std::memory_order_acquire); }
