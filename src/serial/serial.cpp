// The driver, the main program's side: install, settings, sending into the transmit queue,
// taking from the ring. The reader thread (reader.cpp) does the rest.
#include "serial/serial.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/wake.h"
#include "serial/driver.h"

RxRing rxRing;
HostXoffFlag hostXoff{0};
std::atomic<bool> xonPending{false};

using namespace serial_driver;

namespace serial_driver {
Driver driver;

void Signal() {
  uint64_t one = 1;
  ssize_t r = write(driver.controlFd, &one, sizeof one);
  (void)r;
}

uint8_t NoteHostFlow(uint8_t raw) {
  const uint8_t b = raw & driver.rxMask;
  if (b == kXoff) *driver.xoff = 1;
  if (b == kXon) *driver.xoff = 0;
  return b;
}

uint16_t RingSize() { return uint16_t(driver.lastIndex + 1); }

// True free slots (one stays empty so that full and empty differ).
int Room(uint16_t r, uint16_t w) {
  int size = RingSize();
  return (int(r) - int(w) - 1 + size) % size;
}

void MirrorLineControl() {
  driver.wireAhead = WireBytesAhead(driver.lc);
  driver.wireBaud = driver.lc.baud ? driver.lc.baud : kBaudClock;
  driver.rxMask = ReceiveMask(driver.lc);
  driver.xoffWire = TransmitForm(driver.lc, driver.hasUart, kXoff);
  driver.xonWire = TransmitForm(driver.lc, driver.hasUart, kXon);
}

namespace {
std::string PortName() { return "COM" + std::to_string(driver.port); }

}  // namespace

// " Linja COM1 <what>: <line name><after> ", shortened in the line's name (a long exec:
// command) so that the reason at the end stays readable on one row.
void Announce(const std::string& what, const std::string& after) {
  std::string head = " Linja " + PortName() + " " + what + ": ";
  std::string tail = after + " ";
  std::string name = driver.line->Name();
  size_t room = 80 > head.size() + tail.size() ? 80 - head.size() - tail.size() : 0;
  if (name.size() > room) name = room > 3 ? name.substr(0, room - 3) + "..." : "";
  std::lock_guard<std::mutex> g(driver.newsLock);
  driver.news = ShortStr(head + name + tail);
  driver.hasNews = true;
}

bool Retrying() { return driver.line->Retries() && !driver.badSpec; }
bool Restartable() { return !driver.line->Retries() && !driver.badSpec; }

void AnnounceDown(const std::string& reason) {
  const char* after = Retrying()      ? ", yritet\x84\x84n uudelleen"
                      : Restartable() ? ", RETURN k\x84ynnist\x84\x84 uudelleen"
                                      : "";
  Announce("poikki", ": " + reason + after);
  std::lock_guard<std::mutex> g(driver.newsLock);
  driver.downNotice = driver.news;
  driver.downReason = reason;
}

}  // namespace serial_driver

namespace {
// The main program's side of a flush; the thread does the rest (DiscardFlushed).
void ResetRing() {
  {
    std::lock_guard<std::mutex> g(driver.storeLock);
    driver.readIndex->store(0);
    driver.writeIndex->store(0);
    driver.flushGeneration.fetch_add(1);
    driver.readerWaiting = false;
  }
  if (driver.installed) Signal();
}
}  // namespace

void SerialInstall(uint16_t port, uint8_t* rxBuffer, uint16_t lastIndex, RxIndex& rxReadIndex,
                   RxIndex& rxWriteIndex, uint16_t xoffFree, uint16_t xonUsed,
                   HostXoffFlag& hostXoffRef) {
  {
    std::lock_guard<std::mutex> g(driver.storeLock);
    driver.buffer = rxBuffer;
    driver.lastIndex = std::max<uint16_t>(lastIndex, 1);
    driver.readIndex = &rxReadIndex;
    driver.writeIndex = &rxWriteIndex;
    driver.xoff = &hostXoffRef;
    driver.xoffFree = xoffFree;
    driver.xonUsed = xonUsed;
    rxReadIndex = 0;
    rxWriteIndex = 0;
    hostXoffRef = 0;
    driver.flushGeneration.fetch_add(1);
    driver.readerWaiting = false;
  }
  if (driver.installed) {
    Signal();
    return;
  }

  driver.port = std::clamp<uint16_t>(port, 1, 4);
  std::string text = SerialLineSpec(driver.port);
  LineSpec spec;
  std::string why;
  driver.hasNews = false;
  driver.lastReason.clear();
  driver.everUp = false;
  xonPending = false;
  if (!ParseLineSpec(text, spec, why)) {
    // The start-up checks the syntax first; a bad line reaching here stays down.
    spec = LineSpec{LineKind::Device, text, {}, {}, {}};
  }
  driver.line = MakeLine(spec);
  driver.hasUart = driver.line->HasUart();
  driver.writeThrough = !driver.hasUart && driver.line->PlainBytes();
  MirrorLineControl();
  driver.txLimit = driver.hasUart ? std::min(WireBytesAhead(driver.lc), kTxCapacity) : kTxCapacity;
  driver.controlFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  driver.stopping = false;
  driver.txCount = 0;
  driver.txHead = 0;
  driver.txBusy = false;
  driver.txStalled = false;

  // The first open is made here, so that SerialGetLine sees the device as found; a TCP
  // connection completes in the thread.
  std::string reason;
  bool ok = false;
  driver.badSpec = !why.empty();
  if (driver.badSpec) reason = "virheellinen linja";
  else ok = driver.line->Open(reason);
  if (!ok) {
    driver.state = LineState::Down;
    AnnounceDown(reason);
    driver.lastReason = reason;
  } else if (driver.line->Connecting()) {
    driver.state = LineState::Connecting;
  } else {
    driver.state = LineState::Up;
    driver.everUp = true;
  }
  driver.installed = true;
  driver.reader = std::thread(RunReader);
}

void SerialInstall(uint16_t port) {
  SerialInstall(port, rxRing.rxBuffer, kRxLastIndex, rxRing.rxReadIndex, rxRing.rxWriteIndex,
                kXoffFree, kXonUsed, hostXoff);
}

bool SerialInstalled() { return driver.installed; }

void SerialUninstall() {
  if (!driver.installed) return;
  // What was sent last (a logout, say) still goes out, if the line takes it soon.
  {
    std::unique_lock<std::mutex> g(driver.txLock);
    driver.txMoved.wait_for(g, milliseconds(1000), [] {
      return (driver.txCount == 0 && !driver.txBusy) || driver.state != LineState::Up || driver.txStalled;
    });
  }
  SerialListen(false);
  driver.mainReceives = false;
  driver.stopping = true;
  Signal();
  driver.reader.join();
  {
    std::lock_guard<std::mutex> g(driver.lineLock);
    driver.line->Close();
  }
  ++driver.lineCloses;
  driver.state = LineState::Down;
  close(driver.controlFd);
  driver.controlFd = -1;
  driver.installed = false;
}

namespace {
// Waits while the transmit queue is full and the line takes from it; false when the line
// is down or has taken nothing for kStalledSend (then it is marked stalled, with a notice).
bool WaitForTxRoom(std::unique_lock<std::mutex>& g) {
  uint64_t seen = driver.txTaken;
  auto since = Clock::now();
  while (driver.txCount >= driver.txLimit) {
    if (driver.state != LineState::Up || driver.txStalled) return false;
    driver.txMoved.wait_for(g, milliseconds(100));
    if (driver.txTaken != seen) {
      seen = driver.txTaken;
      since = Clock::now();
    } else if (Clock::now() - since > kStalledSend) {
      driver.txStalled = true;
      g.unlock();
      Announce("ei ota vastaan", ", merkkej\x84 j\x84\x84 l\x84hett\x84m\x84tt\x84");
      WakeMain();
      g.lock();
      return false;
    }
  }
  return true;
}

// Hands one entry (a byte, or a break) to the thread; a line that is down drops it.
void Enqueue(uint16_t item) {
  if (!driver.installed) return;
  std::unique_lock<std::mutex> g(driver.txLock);
  if (driver.txCount >= driver.txLimit && !WaitForTxRoom(g)) return;
  if (driver.state != LineState::Up) return;
  driver.txQueue[(driver.txHead + driver.txCount) % kTxCapacity] = item;
  ++driver.txCount;
  g.unlock();
  if (!driver.txSignalled.exchange(true)) Signal();
}
}  // namespace

void SerialSendByte(uint8_t byte) {
  if (byte == kXon) xonPending = false;
  Enqueue(TransmitForm(driver.lc, driver.hasUart, byte));
}

namespace {
// The main program's own write (see Driver::writeThrough), made under txLock: as much of
// bytes as the line takes at once; the rest goes through the queue after it.
size_t WriteThrough(const uint8_t* bytes, size_t count) {
  if (!driver.writeThrough || driver.state != LineState::Up || driver.txCount > 0 ||
      driver.txBusy || driver.flushDone.load() != driver.flushGeneration.load())
    return 0;
  uint8_t wire[kTxCapacity];
  const size_t n = std::min(count, sizeof wire);
  for (size_t i = 0; i < n; ++i) wire[i] = TransmitForm(driver.lc, false, bytes[i]);
  ssize_t written;
  {
    // A line the thread has closed has no descriptor, so nothing reaches another file.
    std::lock_guard<std::mutex> g(driver.lineLock);
    written = driver.line->Fd() >= 0 ? driver.line->WriteRaw(wire, n) : -1;
  }
  // Refused (a full pty, an error): the thread meets the same when it writes, and deals.
  const size_t sent = written > 0 ? size_t(written) : 0;
  for (size_t i = 0; i < sent; ++i)
    if (bytes[i] == kXon) xonPending = false;
  return sent;
}
}  // namespace

void SerialSendBytes(const uint8_t* bytes, size_t count) {
  if (!driver.installed) return;
  std::unique_lock<std::mutex> g(driver.txLock);
  size_t done = WriteThrough(bytes, count);
  if (done == count) return;
  while (done < count) {
    if (driver.txCount >= driver.txLimit) {
      // The thread must know of what is queued before we wait for it to take some.
      g.unlock();
      if (!driver.txSignalled.exchange(true)) Signal();
      g.lock();
      if (driver.txCount >= driver.txLimit && !WaitForTxRoom(g)) return;
    }
    if (driver.state != LineState::Up) return;
    const size_t take = std::min(count - done, driver.txLimit - driver.txCount);
    for (size_t i = 0; i < take; ++i) {
      const uint8_t byte = bytes[done + i];
      if (byte == kXon) xonPending = false;
      driver.txQueue[(driver.txHead + driver.txCount) % kTxCapacity] = TransmitForm(driver.lc, driver.hasUart, byte);
      ++driver.txCount;
    }
    done += take;
  }
  g.unlock();
  if (!driver.txSignalled.exchange(true)) Signal();
}

void SerialSetLine(uint32_t speed, uint16_t dataBits, uint16_t stopBits, char parity) {
  LineControl lc = MakeLineControl(speed, dataBits, stopBits, parity);
  {
    std::lock_guard<std::mutex> g(driver.lcLock);
    driver.lc = lc;
    driver.lineSet = true;
  }
  MirrorLineControl();
  {
    std::lock_guard<std::mutex> g(driver.txLock);
    driver.txLimit = driver.hasUart ? std::min(WireBytesAhead(lc), kTxCapacity) : kTxCapacity;
  }
  if (!driver.installed || !driver.hasUart) return;
  std::lock_guard<std::mutex> g(driver.lineLock);
  if (driver.state == LineState::Up) driver.line->Program(lc);
}

void SerialGetLine(uint32_t& speed, uint16_t& dataBits, uint16_t& stopBits, char& parity) {
  LineControl lc = driver.lc;
  if (driver.installed && driver.hasUart) {
    std::lock_guard<std::mutex> g(driver.lineLock);
    if (driver.state == LineState::Up) driver.line->ReadBack(lc);
  }
  lc.forced = driver.lc.forced;
  ReadBackLineControl(lc, speed, dataBits, stopBits, parity);
}

void SerialSendBreak(uint16_t count) {
  // The original held the break for count passes of a busy loop; 65536 passes made about
  // a third of a second.
  uint32_t passes = count == 0 ? 65536u : count;
  Enqueue(uint16_t(kBreakItem + std::max<uint32_t>(1, passes * 5 / 1000)));
}

namespace {
// The main program's own read while it listens: what the line has, as far as the ring
// holds it below the XOFF mark (the rest waits in the kernel, as behind a full ring).
void ReadHere() {
  std::unique_lock<std::mutex> g(driver.storeLock, std::try_to_lock);
  if (!g.owns_lock()) return;  // the thread is storing what it read
  if (driver.readerHolds || driver.flushDone.load() != driver.flushGeneration.load() ||
      driver.state != LineState::Up)
    return;
  uint16_t w = driver.writeIndex->load(std::memory_order_relaxed);
  const uint16_t r = driver.readIndex->load(std::memory_order_relaxed);
  const int want = std::min(Room(r, w) - int(driver.xoffFree) - 1, 4096);
  if (want <= 0) return;
  uint8_t raw[4096];
  ssize_t n;
  {
    std::lock_guard<std::mutex> l(driver.lineLock);
    n = driver.line->Fd() >= 0 ? driver.line->ReadRaw(raw, size_t(want)) : 0;
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0) {
    // The far end is gone: the thread finds out and takes the line down.
    driver.mainReceives = false;
    Signal();
    return;
  }
  for (ssize_t i = 0; i < n; ++i) {
    driver.buffer[w] = NoteHostFlow(raw[i]);
    w = w + 1 > driver.lastIndex ? 0 : uint16_t(w + 1);
  }
  driver.writeIndex->store(w, std::memory_order_release);
}
}  // namespace

void SerialListen(bool on) {
  if (!driver.installed || !driver.writeThrough || on == driver.listening) return;
  if (!on) {
    WakeOnReadable(-1);
    driver.listening = false;
    return;
  }
  // Counted before the descriptor is looked at: a close in between renews it next time.
  const uint32_t closes = driver.lineCloses;
  int fd;
  {
    std::lock_guard<std::mutex> g(driver.lineLock);
    fd = driver.state == LineState::Up ? driver.line->Fd() : -1;
  }
  if (fd < 0) return;
  driver.listening = true;
  driver.mainReceives = true;
  WakeOnReadable(fd, closes != driver.closesAtListen);
  driver.closesAtListen = closes;
}

bool SerialTakeByte(uint8_t& byte) {
  RxIndex& readIx = *driver.readIndex;
  uint16_t r = readIx.load(std::memory_order_relaxed);
  uint16_t w = driver.writeIndex->load(std::memory_order_acquire);
  if (r == w && driver.mainReceives) {
    if (driver.listening) {
      ReadHere();
      w = driver.writeIndex->load(std::memory_order_acquire);
    } else if (driver.mainReceives.exchange(false)) {
      // Someone else takes bytes now: the thread reads the line again.
      Signal();
    }
  }
  if (r == w) return false;
  byte = driver.buffer[r];
  r = r + 1 > driver.lastIndex ? 0 : uint16_t(r + 1);
  readIx.store(r, std::memory_order_release);
  // The thread waits only on a full ring; tell it when half has been taken (or all, for
  // a ring too small to have a half).
  int used = (int(w) - int(r) + RingSize()) % RingSize();
  if (used == RingSize() / 2 || used == 0) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (driver.readerWaiting.load(std::memory_order_relaxed) && driver.readerWaiting.exchange(false))
      Signal();
  }
  return true;
}

void SerialFlushInput() { ResetRing(); }

bool SerialLineUp() { return driver.installed && driver.state == LineState::Up; }

bool SerialLineLost() {
  if (!driver.installed || driver.state != LineState::Down || driver.readerHolds) return false;
  return driver.readIndex->load() == driver.writeIndex->load();
}

bool SerialRestartLine() {
  if (!SerialLineLost() || !Restartable()) return false;
  driver.restartWanted = true;
  Signal();
  return true;
}

bool SerialWaitForLine(std::string& reason) {
  if (!driver.installed) return false;
  // The thread says when the connection is made or has failed.
  while (driver.state == LineState::Connecting) {
    pollfd p{WakeFd(), POLLIN, 0};
    if (poll(&p, 1, 100) > 0) DrainWake();
  }
  if (driver.state == LineState::Up) return true;
  SerialLineDownNotice(&reason);
  return false;
}

ShortStr SerialLineDownNotice(std::string* reason) {
  std::lock_guard<std::mutex> g(driver.newsLock);
  if (reason) *reason = driver.downReason;
  return driver.downNotice;
}

bool SerialLineNews(ShortStr& notice) {
  std::lock_guard<std::mutex> g(driver.newsLock);
  if (!driver.hasNews) return false;
  notice = driver.news;
  driver.hasNews = false;
  return true;
}
