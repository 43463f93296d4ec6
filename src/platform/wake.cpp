#include "platform/wake.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>

uint64_t lineTakes = 0;

namespace {
std::atomic<uint64_t> progress{0};

// What the frontends wait on is an epoll set: the eventfd of WakeMain(), and at times a
// descriptor that the main program reads itself.
struct WakeSet {
  int events = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  int set = epoll_create1(EPOLL_CLOEXEC);
  int watched = -1;       // the descriptor in the set besides events
  bool watching = false;  // and it is to end waits now
  WakeSet() {
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = events;
    epoll_ctl(set, EPOLL_CTL_ADD, events, &e);
  }
  void Unwatch() {
    // One closed meanwhile has left the set by itself; the error is of no matter.
    if (watched >= 0) epoll_ctl(set, EPOLL_CTL_DEL, watched, nullptr);
    watched = -1;
  }
};

WakeSet& Wake() {
  static WakeSet wake;
  return wake;
}
}  // namespace

int WakeFd() { return Wake().set; }

void WakeMain() {
  progress.fetch_add(1, std::memory_order_release);
  uint64_t one = 1;
  ssize_t r = write(Wake().events, &one, sizeof one);
  (void)r;
}

void NoteLineProgress() { progress.fetch_add(1, std::memory_order_release); }

void DrainWake() {
  WakeSet& w = Wake();
  // Always read: a count left unread (say its thread was stopped just after writing it)
  // would end every wait after this one at once.
  uint64_t v;
  ssize_t r = read(w.events, &v, sizeof v);
  (void)r;
  if (!w.watching) w.Unwatch();
}

uint64_t LineProgress() { return progress.load(std::memory_order_acquire) + lineTakes; }

void WakeOnReadable(int fd, bool renew) {
  WakeSet& w = Wake();
  w.watching = fd >= 0;
  if (fd < 0 || (fd == w.watched && !renew)) return;
  w.Unwatch();
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.fd = fd;
  if (epoll_ctl(w.set, EPOLL_CTL_ADD, fd, &e) == 0) w.watched = fd;
}
