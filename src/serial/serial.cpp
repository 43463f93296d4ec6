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
#include <cstring>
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

void NoteHostFlow(uint8_t* bytes, size_t n) {
  const uint8_t mask = driver.rxMask;
  if (mask != 0xFF)
    for (size_t i = 0; i < n; ++i) bytes[i] &= mask;
  // The last XON or XOFF among them is the state they leave.
  auto last = [&](uint8_t c) {
    const void* at = memrchr(bytes, c, n);
    return at ? static_cast<const uint8_t*>(at) - bytes : ptrdiff_t(-1);
  };
  const ptrdiff_t off = last(kXoff), on = last(kXon);
  if (off != on) *driver.xoff = off > on ? 1 : 0;
}

uint16_t RingSize() { return uint16_t(driver.lastIndex + 1); }

// True free slots (one stays empty so that full and empty differ).
int Room(uint16_t r, uint16_t w) {
  int room = int(r) - int(w) - 1;
  return room < 0 ? room + RingSize() : room;
}

int XoffFree(uint16_t r, uint16_t w) {
  int free = int(r) - int(w);
  return free < 0 ? free + driver.lastIndex : free;
}

int XonUsed(uint16_t r, uint16_t w) {
  int used = int(w) - int(r);
  return used < 0 ? used + driver.lastIndex : used;
}

void MirrorLineControl() {
  driver.wireAhead = WireBytesAhead(driver.lc);
  driver.wireBaud = driver.lc.baud ? driver.lc.baud : kBaudClock;
  driver.rxMask = ReceiveMask(driver.lc);
  driver.xoffWire = TransmitForm(driver.lc, driver.hasUart, kXoff);
  driver.xonWire = TransmitForm(driver.lc, driver.hasUart, kXon);
  for (int b = 0; b < 256; ++b)
    driver.txForm[b] = TransmitForm(driver.lc, driver.hasUart, uint8_t(b));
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
// Under storeLock: the program's own read (or drop) met the line's end. It stops listening,
// and the thread, which finds the end as soon as it reads, takes the line down.
void EndSeenHere() {
  driver.endSeenHere = true;
  driver.mainReceives = false;
  if (driver.listening) WakeOnReadable(-1);
  driver.listening = false;
  Signal();
}

// Under storeLock, on a line the program may read itself: the rest of a pending flush, so
// that neither the program's reads nor its sends wait for the thread to do it. Whether the
// line ended meanwhile.
bool CompleteFlushHere() {
  std::string replies;  // none: such a line passes bytes as they are
  if (!LineEndedBy(FinishFlush(replies))) return false;
  EndSeenHere();
  return true;
}

// The main program's side of a flush; the thread does the rest (DiscardFlushed) on a line
// that the program does not read itself.
void ResetRing() {
  {
    std::lock_guard<std::mutex> g(driver.storeLock);
    driver.readIndex->store(0);
    driver.writeIndex->store(0);
    driver.flushGeneration.fetch_add(1);
    driver.readerWaiting = false;
    // A flush drains the ring too: a host held by our XOFF gets its XON at once.
    if (xonPending) driver.xonWanted = true;
    if (driver.installed && driver.readsHere) CompleteFlushHere();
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
    // A flush; at the first call the line is not open yet, so there is nothing to drop.
    const uint32_t flush = driver.flushGeneration.fetch_add(1) + 1;
    if (!driver.installed) {
      driver.flushDone.store(flush);
      driver.endSeenHere = false;
    }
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
  driver.readsHere = driver.line->PlainBytes();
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
  if (driver.badSpec)
    reason = "virheellinen linja";
  else
    ok = driver.line->Open(reason);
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
      return (driver.txCount == 0 && !driver.txBusy) || driver.state != LineState::Up ||
             driver.txStalled;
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
// Waits while the transmit queue is full and the line takes from it, until it is half
// empty (so that a long send and the thread hand over in large steps); false when the line
// is down or has taken nothing for kStalledSend (then it is marked stalled, with a notice).
bool WaitForTxRoom(std::unique_lock<std::mutex>& g) {
  uint64_t seen = driver.txTaken;
  auto since = Clock::now();
  while (driver.txCount > driver.txLimit / 2) {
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

// Tells the thread of queued entries, once until it has looked.
void SignalQueued() {
  if (!driver.txSignalled.load(std::memory_order_relaxed) && !driver.txSignalled.exchange(true))
    Signal();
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
  SignalQueued();
}

// The read index and the flushes, as one number that changes whenever the program has
// taken input.
uint32_t TakenMark() {
  return uint32_t(driver.readIndex->load(std::memory_order_relaxed)) |
         driver.flushGeneration.load(std::memory_order_relaxed) << 16;
}

// The main program's own write (see Driver::writeThrough), made under txLock: as much of
// bytes as the line takes at once; the rest goes through the queue after it.
size_t WriteThrough(const uint8_t* bytes, size_t count) {
  if (!driver.writeThrough || driver.state != LineState::Up || driver.txCount > 0 ||
      driver.txBusy || driver.flushDone.load() != driver.flushGeneration.load() ||
      driver.takenAtOwnWrite == TakenMark())
    return 0;
  uint8_t wire[4096];
  const size_t n = std::min(count, sizeof wire);
  for (size_t i = 0; i < n; ++i) wire[i] = driver.txForm[bytes[i]];
  ssize_t written;
  {
    // A line the thread has closed has no descriptor, so nothing reaches another file.
    std::lock_guard<std::mutex> g(driver.lineLock);
    written = driver.line->Fd() >= 0 ? driver.line->WriteRaw(wire, n) : -1;
  }
  // Refused (a full pty, an error): the thread meets the same when it writes, and deals.
  const size_t sent = written > 0 ? size_t(written) : 0;
  if (sent) driver.takenAtOwnWrite = TakenMark();
  if (memchr(bytes, kXon, sent)) xonPending = false;
  return sent;
}
}  // namespace

void SerialSendByte(uint8_t byte) {
  if (byte == kXon) xonPending = false;
  Enqueue(driver.txForm[byte]);
}

void SerialSendBytes(const uint8_t* bytes, size_t count) {
  if (!driver.installed) return;
  std::unique_lock<std::mutex> g(driver.txLock);
  size_t done = WriteThrough(bytes, count);
  if (done == count) return;
  while (done < count) {
    if (driver.txCount >= driver.txLimit) {
      // The thread must know of what is queued before we wait for it to take some.
      g.unlock();
      SignalQueued();
      g.lock();
      if (driver.txCount >= driver.txLimit && !WaitForTxRoom(g)) return;
    }
    if (driver.state != LineState::Up) return;
    const size_t take = std::min(count - done, driver.txLimit - driver.txCount);
    if (memchr(bytes + done, kXon, take)) xonPending = false;
    size_t at = (driver.txHead + driver.txCount) % kTxCapacity;
    for (size_t i = 0; i < take; ++i, at = (at + 1) % kTxCapacity)
      driver.txQueue[at] = driver.txForm[bytes[done + i]];
    driver.txCount += take;
    done += take;
  }
  g.unlock();
  SignalQueued();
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
// holds it below the XOFF mark (the rest waits in the kernel, as behind a full ring). The
// lock is held by the thread only for moments (it reads nothing while the program listens),
// and is waited for: the line is readable, so a poll that came back for it would not wait.
void ReadHere() {
  std::lock_guard<std::mutex> g(driver.storeLock);
  if (driver.state != LineState::Up || CompleteFlushHere()) return;
  const int want = Room(driver.readIndex->load(std::memory_order_relaxed),
                        driver.writeIndex->load(std::memory_order_relaxed)) -
                   int(driver.xoffFree) - 1;
  if (want <= 0) return;
  std::string replies;  // none: such a line passes bytes as they are
  size_t stored = 0;
  ssize_t n = 0;  // a line the thread has just closed has ended
  {
    std::lock_guard<std::mutex> l(driver.lineLock);
    if (driver.line->Fd() >= 0) n = ReadIntoRing(size_t(want), replies, stored);
  }
  if (stored) NoteLineProgress();  // news on the line for the key polls, as the thread's is
  if (LineEndedBy(n)) EndSeenHere();
}
}  // namespace

void SerialListen(bool on) {
  if (!driver.installed || !driver.readsHere) return;
  // Not while a line that ended under the program's read is still on its way down.
  if (on && driver.endSeenHere) on = false;
  // Listening still, unless the line was lost meanwhile (then it is taken up again once
  // the line is back).
  if (on && driver.listening && driver.mainReceives) return;
  if (!on || driver.listening) {
    if (driver.listening) WakeOnReadable(-1);
    driver.listening = false;
    if (!on) return;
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

namespace {
// The ring looked empty at read index r: reads the line here while listening, or gives it
// back to the thread; then the write index as it is now. The fence pairs with the one the
// thread makes after it stores: either it sees that everything has been taken and wakes
// the program, or the program sees here what it stored. So an empty ring is only ever
// waited on when its wake-up is on its way.
uint16_t LookAgainWhenEmpty() {
  if (driver.mainReceives) {
    if (driver.listening)
      ReadHere();
    else if (driver.mainReceives.exchange(false))
      Signal();  // someone else takes bytes now
  }
  std::atomic_thread_fence(std::memory_order_seq_cst);
  return driver.writeIndex->load(std::memory_order_acquire);
}

int Unread(uint16_t r, uint16_t w) {
  int used = int(w) - int(r);
  return used < 0 ? used + RingSize() : used;
}

// The read index has moved from r to next: the thread hears of it when it waits for room
// (at half the ring, or at empty) or when XOFF is pending and the ring has drained to the
// XON mark, so the host is let go at once rather than at the next tick.
void AfterTake(uint16_t r, uint16_t next, uint16_t w) {
  if (xonPending.load(std::memory_order_relaxed) && XonUsed(next, w) <= driver.xonUsed &&
      !driver.xonWanted.load(std::memory_order_relaxed) && !driver.xonWanted.exchange(true))
    Signal();
  const int half = RingSize() / 2, before = Unread(r, w), after = Unread(next, w);
  if ((before > half && after <= half) || after == 0) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (driver.readerWaiting.load(std::memory_order_relaxed) &&
        driver.readerWaiting.exchange(false))
      Signal();
  }
}
}  // namespace

void SerialHandBack() {
  if (!driver.listening && driver.mainReceives.exchange(false)) Signal();
}

bool SerialTakeByte(uint8_t& byte) {
  RxIndex& readIx = *driver.readIndex;
  const uint16_t r = readIx.load(std::memory_order_relaxed);
  uint16_t w = driver.writeIndex->load(std::memory_order_acquire);
  if (r == w && (w = LookAgainWhenEmpty()) == r) return false;
  byte = driver.buffer[r];
  const uint16_t next = r + 1 > driver.lastIndex ? 0 : uint16_t(r + 1);
  readIx.store(next, std::memory_order_release);
  AfterTake(r, next, w);
  NoteLineTaken();
  return true;
}

size_t SerialPeekRun(const uint8_t*& bytes) {
  const uint16_t r = driver.readIndex->load(std::memory_order_relaxed);
  uint16_t w = driver.writeIndex->load(std::memory_order_acquire);
  if (r == w && (w = LookAgainWhenEmpty()) == r) return 0;
  bytes = driver.buffer + r;
  return w > r ? size_t(w - r) : size_t(RingSize() - r);
}

void SerialTakeRun(const uint8_t* run, size_t count) {
  RxIndex& readIx = *driver.readIndex;
  const uint16_t r = readIx.load(std::memory_order_relaxed);
  if (run != driver.buffer + r) return;  // a flush (or another take) came between
  const uint16_t w = driver.writeIndex->load(std::memory_order_acquire);
  count = std::min(count, size_t(Unread(r, w)));
  if (count == 0) return;
  const size_t end = r + count;
  const uint16_t next = uint16_t(end >= RingSize() ? end - RingSize() : end);
  readIx.store(next, std::memory_order_release);
  AfterTake(r, next, w);
  NoteLineTaken();
}

void SerialFlushInput() { ResetRing(); }

bool SerialLineUp() { return driver.installed && driver.state == LineState::Up; }

bool SerialLineLost() {
  if (!driver.installed || driver.state != LineState::Down) return false;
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
