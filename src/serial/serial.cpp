// The driver. The reader thread plays the receive interrupt and the 18.2 Hz tick: it fills
// the ring, keeps hostXoff, sends XOFF when the ring is nearly full and XON when it has
// drained. It is also the only writer of the line: the main program's bytes reach it
// through a small transmit queue, and its own XOFF and XON go out ahead of that queue, so
// the two never interleave within a byte (nor within a telnet escape).
//
// Unlike a UART's ring, this one never overwrites unread bytes: when it is full the thread
// stops reading and the kernel, the pty or TCP holds the rest, while the XOFF already sent
// asks the host to stop.
#include "serial/serial.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/platform_options.h"
#include "platform/wake.h"
#include "serial/line_control.h"
#include "serial/port/line.h"

RxRing rxRing;
HostXoffFlag hostXoff{0};
std::atomic<bool> xonPending{false};

namespace {
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto kTickPeriod = milliseconds(55);  // 18.2 Hz
constexpr auto kRetryPeriod = milliseconds(2000);
constexpr auto kConnectTimeout = milliseconds(10000);
// How long SerialSendByte waits on a full transmit queue that does not move before it
// gives the byte up: a peer that takes nothing must not hang the program.
constexpr auto kStalledSend = milliseconds(5000);
constexpr size_t kTxCapacity = 4096;
constexpr uint16_t kBreakItem = 0x100;  // a queue entry >= this is a break of (entry - it) ms

enum class LineState { Down, Connecting, Up };

struct Driver {
  // The ring as the caller gave it. Changed only by SerialInstall under storeLock.
  uint8_t* buffer = rxRing.rxBuffer;
  uint16_t lastIndex = kRxLastIndex;
  RxIndex* readIndex = &rxRing.rxReadIndex;
  RxIndex* writeIndex = &rxRing.rxWriteIndex;
  HostXoffFlag* xoff = &hostXoff;
  uint16_t xoffFree = kXoffFree, xonUsed = kXonUsed;
  // Held by the thread while it stores bytes, by the main program while it empties the
  // ring: a flush must not meet a half-published store.
  std::mutex storeLock;
  // Counts the flushes. What the thread holds or the kernel has buffered when one comes
  // was sent before it and goes too, before anything queued after it is sent.
  std::atomic<uint32_t> flushGeneration{0};

  std::thread reader;
  int controlFd = -1;  // eventfd: queued bytes, room in the ring, stop
  std::atomic<bool> stopping{false};
  std::atomic<bool> readerWaiting{false};  // the ring is full and the thread waits for room

  uint16_t port = 1;
  std::unique_ptr<Line> line;
  std::mutex lineLock;  // Open/Close/Break (thread) against Program/ReadBack (main)
  std::atomic<LineState> state{LineState::Down};
  bool hasUart = false;
  bool installed = false;
  bool badSpec = false;  // a LINE of bad syntax is never opened

  LineControl lc;         // main program's; mirrored below for the thread
  bool lineSet = false;   // SerialSetLine has been called: a reopened device gets lc again
  std::mutex lcLock;      // lc and lineSet, for the thread's reopen
  std::atomic<uint8_t> rxMask{0xFF};
  std::atomic<uint8_t> xoffWire{kXoff}, xonWire{kXon};
  std::atomic<size_t> wireAhead{96};
  std::atomic<uint32_t> wireBaud{9600};

  std::mutex txLock;
  std::condition_variable txMoved;
  std::vector<uint16_t> txQueue = std::vector<uint16_t>(kTxCapacity);
  size_t txHead = 0, txCount = 0;
  size_t txLimit = kTxCapacity;  // a UART's queue holds only what may be ahead of the wire
  uint64_t txTaken = 0;   // entries the thread has taken, for the stalled-send check
  bool txStalled = false; // the line has taken nothing for kStalledSend: drop at once
  // The thread has been told of queued bytes and has not looked yet: a burst of sends
  // costs one wake-up, not one a byte.
  std::atomic<bool> txSignalled{false};
  bool txBusy = false;    // the thread holds bytes it has not written yet

  std::mutex newsLock;
  ShortStr news;
  bool hasNews = false;
  bool everUp = false;
  std::string lastReason;
};
Driver d;

void Signal() {
  uint64_t one = 1;
  ssize_t r = write(d.controlFd, &one, sizeof one);
  (void)r;
}

uint16_t RingSize() { return uint16_t(d.lastIndex + 1); }

// True free slots (one stays empty so that full and empty differ).
int Room(uint16_t r, uint16_t w) {
  int size = RingSize();
  return (int(r) - int(w) - 1 + size) % size;
}

void MirrorLineControl() {
  d.wireAhead = WireBytesAhead(d.lc);
  d.wireBaud = d.lc.divisor ? kBaudClock / d.lc.divisor : kBaudClock;
  d.rxMask = ReceiveMask(d.lc);
  d.xoffWire = TransmitForm(d.lc, d.hasUart, kXoff);
  d.xonWire = TransmitForm(d.lc, d.hasUart, kXon);
}

std::string PortName() { return "COM" + std::to_string(d.port); }

// " Linja COM1 <what>: <line name><after> ", shortened in the line's name (a long exec:
// command) so that the reason at the end stays readable on one row.
void Announce(const std::string& what, const std::string& after) {
  std::string head = " Linja " + PortName() + " " + what + ": ";
  std::string tail = after + " ";
  std::string name = d.line->Name();
  size_t room = 80 > head.size() + tail.size() ? 80 - head.size() - tail.size() : 0;
  if (name.size() > room) name = room > 3 ? name.substr(0, room - 3) + "..." : "";
  std::lock_guard<std::mutex> g(d.newsLock);
  d.news = ShortStr(head + name + tail);
  d.hasNews = true;
}

bool Retrying() { return d.line->Retries() && !d.badSpec; }

void AnnounceDown(const std::string& reason) {
  Announce("poikki", ": " + reason + (Retrying() ? ", yritet\x84\x84n uudelleen" : ""));
}

// --- The reader thread ---

struct Reader {
  std::string out;            // encoded bytes on their way out
  size_t outDone = 0;
  std::vector<uint8_t> priority;  // XOFF/XON to go before the next queued bytes
  std::vector<uint8_t> held;      // received, decoded, waiting for room in the ring
  std::vector<uint8_t> taking;    // bytes just taken from the transmit queue
  uint32_t flushSeen = d.flushGeneration.load();
  Clock::time_point nextTick = Clock::now() + kTickPeriod;
  Clock::time_point nextRetry = Clock::now();
  Clock::time_point connectDeadline;

  void Down(const std::string& reason) {
    {
      std::lock_guard<std::mutex> g(d.lineLock);
      d.line->Close();
    }
    d.state = LineState::Down;
    out.clear();
    outDone = 0;
    priority.clear();
    {
      std::lock_guard<std::mutex> g(d.txLock);
      d.txCount = 0;
      d.txBusy = false;
      d.txStalled = false;
    }
    d.txMoved.notify_all();
    if (d.everUp || reason != d.lastReason) AnnounceDown(reason);
    d.everUp = false;
    d.lastReason = reason;
    nextRetry = Clock::now() + kRetryPeriod;
    WakeMain();
  }

  void Up() {
    {
      // A host met anew has not held us with XOFF.
      std::lock_guard<std::mutex> g(d.storeLock);
      *d.xoff = 0;
    }
    {
      std::lock_guard<std::mutex> g1(d.lineLock);
      std::lock_guard<std::mutex> g2(d.lcLock);
      if (d.lineSet) d.line->Program(d.lc);
    }
    out = d.line->Greeting();
    outDone = 0;
    d.state = LineState::Up;
    if (!d.lastReason.empty()) Announce("taas auki", "");
    d.everUp = true;
    d.lastReason.clear();
    WakeMain();
  }

  void TryOpen() {
    std::string reason;
    bool ok;
    {
      std::lock_guard<std::mutex> g(d.lineLock);
      ok = d.line->Open(reason);
    }
    if (!ok) return Down(reason);
    if (d.line->Connecting()) {
      d.state = LineState::Connecting;
      connectDeadline = Clock::now() + kConnectTimeout;
      return;
    }
    Up();
  }

  void FinishConnect() {
    std::string reason;
    if (!d.line->FinishOpen(reason)) return Down(reason);
    if (d.line->Connecting()) {
      connectDeadline = Clock::now() + kConnectTimeout;
      return;
    }
    Up();
  }

  // Stores held bytes into the ring as far as there is room, byte by byte as the
  // receive interrupt does, with the XOFF rule after each.
  void Store() {
    if (held.empty()) return;
    std::lock_guard<std::mutex> g(d.storeLock);
    if (FlushPending()) {
      held.clear();  // read before the flush
      return;
    }
    uint16_t w = d.writeIndex->load(std::memory_order_relaxed);
    uint16_t r = d.readIndex->load(std::memory_order_acquire);
    size_t n = std::min(held.size(), size_t(Room(r, w)));
    uint8_t mask = d.rxMask;
    for (size_t i = 0; i < n; ++i) {
      uint8_t b = held[i] & mask;
      if (b == kXoff) *d.xoff = 1;
      if (b == kXon) *d.xoff = 0;
      d.buffer[w] = b;
      w = w + 1 > d.lastIndex ? 0 : uint16_t(w + 1);
      int free = int(r) - int(w);
      if (free < 0) free += d.lastIndex;
      if (free <= d.xoffFree) {
        priority.push_back(d.xoffWire);
        if (!xonPending.exchange(true)) nextTick = Clock::now() + kTickPeriod;
      }
    }
    d.writeIndex->store(w, std::memory_order_release);
    held.erase(held.begin(), held.begin() + long(n));
    if (n) WakeMain();
  }

  bool FlushPending() const { return d.flushGeneration.load() != flushSeen; }

  // After a flush: drops what is held and what the line has already buffered (as far as
  // 64 KiB), keeping the host's XON/XOFF and telnet's answers from it.
  void DiscardFlushed() {
    if (!FlushPending()) return;
    flushSeen = d.flushGeneration.load();
    held.clear();
    if (d.state != LineState::Up) return;
    uint8_t raw[4096];
    for (size_t dropped = 0; dropped < 64 * 1024;) {
      ssize_t n = d.line->ReadRaw(raw, sizeof raw);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
      if (n <= 0) return LineEnded(n);
      std::string replies;
      size_t data = d.line->Decode(raw, size_t(n), replies);
      out += replies;
      uint8_t mask = d.rxMask;
      for (size_t i = 0; i < data; ++i) {
        uint8_t b = raw[i] & mask;
        if (b == kXoff) *d.xoff = 1;
        if (b == kXon) *d.xoff = 0;
      }
      dropped += size_t(n);
    }
  }

  // read(2) gave n <= 0 (not EAGAIN): the far end is gone.
  void LineEnded(ssize_t n) {
    // A command's pty reports its end as EIO; a connection or device as end of file.
    if (d.line->Retries()) return Down(n == 0 ? "yhteys katkesi" : ErrnoReason(errno));
    Down("komento p\x84\x84ttyi");
  }

  int RoomNow() {
    return Room(d.readIndex->load(std::memory_order_seq_cst),
                d.writeIndex->load(std::memory_order_relaxed));
  }

  void Receive() {
    uint8_t raw[4096];
    // Never take more from the line than the ring can hold now; telnet only shrinks.
    size_t want = std::min(sizeof raw, size_t(RoomNow()));
    if (want == 0) return;
    ssize_t n = d.line->ReadRaw(raw, want);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) return LineEnded(n);
    std::string replies;
    size_t data = d.line->Decode(raw, size_t(n), replies);
    held.insert(held.end(), raw, raw + data);
    out += replies;
    Store();
  }

  void Tick() {
    auto now = Clock::now();
    if (!xonPending || now < nextTick) return;
    nextTick = now + kTickPeriod;
    std::lock_guard<std::mutex> g(d.storeLock);
    int used = int(d.writeIndex->load()) - int(d.readIndex->load());
    if (used < 0) used += d.lastIndex;
    if (used <= d.xonUsed) {
      priority.push_back(d.xonWire);
      xonPending = false;
    }
  }

  // How many more bytes a UART takes now without running ahead of the wire: its kernel
  // buffer is kept to about 10 ms of data, so that a host's XOFF stops us within a few
  // characters, as when each byte waited for the transmitter. Other lines take all.
  static size_t TxRoom() {
    if (!d.hasUart) return kTxCapacity;
    size_t queued = d.line->TxQueued(), ahead = d.wireAhead;
    return queued >= ahead ? 0 : ahead - queued;
  }

  // While a UART is full: half of what may be ahead, at ten bits a character.
  static int TxRetryMs() {
    return int(std::clamp<uint64_t>(uint64_t(d.wireAhead) / 2 * 10 * 1000 / d.wireBaud, 1, 100));
  }

  // Fills out from the priority bytes and the queue when it has been written.
  void Refill() {
    if (outDone < out.size()) return;
    out.clear();
    outDone = 0;
    out.append(priority.begin(), priority.end());
    priority.clear();
    int breakMs = -1;
    taking.clear();
    {
      std::lock_guard<std::mutex> g(d.txLock);
      // Nothing sent after a flush may go before the flush is done: its answer would be
      // thrown away with the old input.
      size_t room = d.txCount && !FlushPending() ? TxRoom() : 0;
      while (d.txCount > 0 && taking.size() < room) {
        uint16_t item = d.txQueue[d.txHead];
        if (item >= kBreakItem) {
          // The break follows what came before it.
          if (!taking.empty() || !out.empty()) break;
          breakMs = item - kBreakItem;
        } else {
          taking.push_back(uint8_t(item));
        }
        d.txHead = (d.txHead + 1) % kTxCapacity;
        --d.txCount;
        if (breakMs >= 0) break;
      }
      size_t taken = taking.size() + (breakMs >= 0 ? 1 : 0);
      d.txTaken += taken;
      if (taken) d.txStalled = false;
      d.txBusy = !out.empty() || !taking.empty();
    }
    for (uint8_t b : taking) d.line->Encode(b, out);
    d.txMoved.notify_all();
    if (breakMs >= 0) {
      std::lock_guard<std::mutex> g(d.lineLock);
      d.line->Break(breakMs, out);
    }
  }

  void Transmit() {
    Refill();
    while (outDone < out.size()) {
      ssize_t n = d.line->WriteRaw(reinterpret_cast<const uint8_t*>(out.data()) + outDone,
                                   out.size() - outDone);
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) return;
        return Down(ErrnoReason(errno));
      }
      outDone += size_t(n);
      if (outDone == out.size()) Refill();
    }
    std::lock_guard<std::mutex> g(d.txLock);
    if (d.txBusy && out.empty()) {
      d.txBusy = false;
      d.txMoved.notify_all();
    }
  }

  static bool Queued() {
    std::lock_guard<std::mutex> g(d.txLock);
    return d.txCount > 0;
  }

  bool WantsToWrite() { return outDone < out.size() || !priority.empty() || Queued(); }

  static int MsUntil(Clock::time_point t) {
    auto ms = std::chrono::duration_cast<milliseconds>(t - Clock::now()).count();
    return int(std::clamp<long long>(ms + 1, 0, 60000));
  }

  void Run() {
    if (d.state == LineState::Connecting) connectDeadline = Clock::now() + kConnectTimeout;
    while (!d.stopping) {
      LineState st = d.state;
      if (st == LineState::Down && Retrying() && Clock::now() >= nextRetry) {
        TryOpen();
        st = d.state;
      }
      if (st == LineState::Connecting && Clock::now() >= connectDeadline) {
        Down(ErrnoReason(ETIMEDOUT));
        st = d.state;
      }
      DiscardFlushed();
      Store();
      Tick();

      pollfd fds[2];
      fds[0] = {d.controlFd, POLLIN, 0};
      int nfds = 1;
      bool reading = false;
      int retryTx = -1;
      if (st == LineState::Up) {
        short events = 0;
        // After Store either nothing is held or the ring is full.
        if (RoomNow() > 0 && held.empty()) {
          events |= POLLIN;
          reading = true;
        } else {
          // Full: wait for the consumer to make room (it signals us at half).
          d.readerWaiting.store(true, std::memory_order_seq_cst);
          if (RoomNow() > 0) {
            d.readerWaiting = false;
            continue;
          }
        }
        bool outPending = outDone < out.size() || !priority.empty();
        if (outPending || (Queued() && TxRoom() > 0)) events |= POLLOUT;
        else if (Queued()) retryTx = TxRetryMs();
        // Nothing wanted (a full ring, nothing to send): leave the line out, or a hang-up
        // it reports would wake us at once, again and again.
        fds[1] = {events ? d.line->Fd() : -1, events, 0};
        nfds = 2;
      } else if (st == LineState::Connecting) {
        fds[1] = {d.line->Fd(), POLLOUT, 0};
        nfds = 2;
      }
      int timeout = -1;
      auto earliest = [&](int ms) { timeout = timeout < 0 ? ms : std::min(timeout, ms); };
      if (xonPending) earliest(MsUntil(nextTick));
      if (st == LineState::Down && Retrying()) earliest(MsUntil(nextRetry));
      if (st == LineState::Connecting) earliest(MsUntil(connectDeadline));
      if (retryTx >= 0) earliest(retryTx);
      if (poll(fds, nfds_t(nfds), timeout) < 0) continue;
      if (fds[0].revents & POLLIN) {
        uint64_t v;
        ssize_t r = read(d.controlFd, &v, sizeof v);
        (void)r;
        d.txSignalled = false;  // before the queue is looked at: later bytes signal anew
      }
      if (nfds < 2 || d.stopping) continue;
      short rev = fds[1].revents;
      if (st == LineState::Connecting) {
        if (rev) FinishConnect();
        continue;
      }
      if (rev & POLLNVAL) {
        Down(ErrnoReason(EIO));
        continue;
      }
      if (reading && (rev & (POLLIN | POLLHUP | POLLERR))) Receive();
      // A hang-up seen only while sending shows itself in the write; bytes queued since
      // the poll began need no further wait.
      bool writeNow = (rev & (POLLOUT | POLLHUP | POLLERR)) ||
                      (WantsToWrite() && !(fds[1].events & POLLOUT));
      if (d.state == LineState::Up && writeNow) Transmit();
    }
  }
};

// The main program's side of a flush; the thread does the rest (DiscardFlushed).
void ResetRing() {
  {
    std::lock_guard<std::mutex> g(d.storeLock);
    d.readIndex->store(0);
    d.writeIndex->store(0);
    d.flushGeneration.fetch_add(1);
    d.readerWaiting = false;
  }
  if (d.installed) Signal();
}
}  // namespace

std::string SerialLineSpec(uint16_t port) {
  port = std::clamp<uint16_t>(port, 1, 4);
  const std::string& given = platformOptions.com[port - 1];
  if (!given.empty()) return given;
  std::string var = "ZANTO_COM" + std::to_string(port);
  if (const char* env = getenv(var.c_str()); env && *env) return env;
  return "/dev/ttyS" + std::to_string(port - 1);
}

bool CheckLineSpecs(std::string& message) {
  for (uint16_t port = 1; port <= 4; ++port) {
    std::string text = SerialLineSpec(port);
    LineSpec spec;
    std::string why;
    if (ParseLineSpec(text, spec, why)) continue;
    bool fromOption = !platformOptions.com[port - 1].empty();
    message = (fromOption ? "--com" + std::to_string(port) + "="
                          : "ZANTO_COM" + std::to_string(port) + "=") +
              text + ": " + why;
    return false;
  }
  return true;
}

void SerialInstall(uint16_t port, uint8_t* rxBuffer, uint16_t lastIndex, RxIndex& rxReadIndex,
                   RxIndex& rxWriteIndex, uint16_t xoffFree, uint16_t xonUsed,
                   HostXoffFlag& hostXoffRef) {
  {
    std::lock_guard<std::mutex> g(d.storeLock);
    d.buffer = rxBuffer;
    d.lastIndex = std::max<uint16_t>(lastIndex, 1);
    d.readIndex = &rxReadIndex;
    d.writeIndex = &rxWriteIndex;
    d.xoff = &hostXoffRef;
    d.xoffFree = xoffFree;
    d.xonUsed = xonUsed;
    rxReadIndex = 0;
    rxWriteIndex = 0;
    hostXoffRef = 0;
    d.flushGeneration.fetch_add(1);
    d.readerWaiting = false;
  }
  if (d.installed) {
    Signal();
    return;
  }

  d.port = std::clamp<uint16_t>(port, 1, 4);
  std::string text = SerialLineSpec(d.port);
  LineSpec spec;
  std::string why;
  d.hasNews = false;
  d.lastReason.clear();
  d.everUp = false;
  xonPending = false;
  if (!ParseLineSpec(text, spec, why)) {
    // The start-up checks the syntax first; a bad line reaching here stays down.
    spec = LineSpec{LineKind::Device, text, {}, {}, {}};
  }
  d.line = MakeLine(spec);
  d.hasUart = d.line->HasUart();
  MirrorLineControl();
  d.txLimit = d.hasUart ? std::min(WireBytesAhead(d.lc), kTxCapacity) : kTxCapacity;
  d.controlFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  d.stopping = false;
  d.txCount = 0;
  d.txHead = 0;
  d.txBusy = false;
  d.txStalled = false;

  // The first open is made here, so that SerialGetLine sees the device as found; a TCP
  // connection completes in the thread.
  std::string reason;
  bool ok = false;
  d.badSpec = !why.empty();
  if (d.badSpec) reason = "virheellinen linja";
  else ok = d.line->Open(reason);
  if (!ok) {
    d.state = LineState::Down;
    AnnounceDown(reason);
    d.lastReason = reason;
  } else if (d.line->Connecting()) {
    d.state = LineState::Connecting;
  } else {
    d.state = LineState::Up;
    d.everUp = true;
  }
  d.installed = true;
  d.reader = std::thread([] {
    Reader reader;
    reader.nextRetry = Clock::now() + kRetryPeriod;
    reader.Run();
  });
}

void SerialInstall(uint16_t port) {
  SerialInstall(port, rxRing.rxBuffer, kRxLastIndex, rxRing.rxReadIndex, rxRing.rxWriteIndex,
                kXoffFree, kXonUsed, hostXoff);
}

bool SerialInstalled() { return d.installed; }

void SerialUninstall() {
  if (!d.installed) return;
  // What was sent last (a logout, say) still goes out, if the line takes it soon.
  {
    std::unique_lock<std::mutex> g(d.txLock);
    d.txMoved.wait_for(g, milliseconds(1000), [] {
      return (d.txCount == 0 && !d.txBusy) || d.state != LineState::Up || d.txStalled;
    });
  }
  d.stopping = true;
  Signal();
  d.reader.join();
  {
    std::lock_guard<std::mutex> g(d.lineLock);
    d.line->Close();
  }
  d.state = LineState::Down;
  close(d.controlFd);
  d.controlFd = -1;
  d.installed = false;
}

namespace {
// Waits while the transmit queue is full and the line takes from it; false when the line
// is down or has taken nothing for kStalledSend (then it is marked stalled, with a notice).
bool WaitForTxRoom(std::unique_lock<std::mutex>& g) {
  uint64_t seen = d.txTaken;
  auto since = Clock::now();
  while (d.txCount >= d.txLimit) {
    if (d.state != LineState::Up || d.txStalled) return false;
    d.txMoved.wait_for(g, milliseconds(100));
    if (d.txTaken != seen) {
      seen = d.txTaken;
      since = Clock::now();
    } else if (Clock::now() - since > kStalledSend) {
      d.txStalled = true;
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
  if (!d.installed) return;
  std::unique_lock<std::mutex> g(d.txLock);
  if (d.txCount >= d.txLimit && !WaitForTxRoom(g)) return;
  if (d.state != LineState::Up) return;
  d.txQueue[(d.txHead + d.txCount) % kTxCapacity] = item;
  ++d.txCount;
  g.unlock();
  if (!d.txSignalled.exchange(true)) Signal();
}
}  // namespace

void SerialSendByte(uint8_t byte) {
  if (byte == kXon) xonPending = false;
  Enqueue(TransmitForm(d.lc, d.hasUart, byte));
}

void SerialSetLine(uint16_t speed, uint16_t dataBits, uint16_t stopBits, char parity) {
  LineControl lc = MakeLineControl(speed, dataBits, stopBits, parity);
  {
    std::lock_guard<std::mutex> g(d.lcLock);
    d.lc = lc;
    d.lineSet = true;
  }
  MirrorLineControl();
  {
    std::lock_guard<std::mutex> g(d.txLock);
    d.txLimit = d.hasUart ? std::min(WireBytesAhead(lc), kTxCapacity) : kTxCapacity;
  }
  if (!d.installed || !d.hasUart) return;
  std::lock_guard<std::mutex> g(d.lineLock);
  if (d.state == LineState::Up) d.line->Program(lc);
}

void SerialGetLine(uint16_t& speed, uint16_t& dataBits, uint16_t& stopBits, char& parity) {
  LineControl lc = d.lc;
  if (d.installed && d.hasUart) {
    std::lock_guard<std::mutex> g(d.lineLock);
    if (d.state == LineState::Up) d.line->ReadBack(lc);
  }
  lc.forced = d.lc.forced;
  ReadBackLineControl(lc, speed, dataBits, stopBits, parity);
}

void SerialSendBreak(uint16_t count) {
  // The original held the break for count passes of a busy loop; 65536 passes made about
  // a third of a second.
  uint32_t passes = count == 0 ? 65536u : count;
  Enqueue(uint16_t(kBreakItem + std::max<uint32_t>(1, passes * 5 / 1000)));
}

bool SerialTakeByte(uint8_t& byte) {
  RxIndex& readIx = *d.readIndex;
  uint16_t r = readIx.load(std::memory_order_relaxed);
  uint16_t w = d.writeIndex->load(std::memory_order_acquire);
  if (r == w) return false;
  byte = d.buffer[r];
  r = r + 1 > d.lastIndex ? 0 : uint16_t(r + 1);
  readIx.store(r, std::memory_order_release);
  // The thread waits only on a full ring; tell it when half has been taken (or all, for
  // a ring too small to have a half).
  int used = (int(w) - int(r) + RingSize()) % RingSize();
  if (used == RingSize() / 2 || used == 0) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (d.readerWaiting.load(std::memory_order_relaxed) && d.readerWaiting.exchange(false))
      Signal();
  }
  return true;
}

void SerialFlushInput() { ResetRing(); }

bool SerialLineUp() { return d.installed && d.state == LineState::Up; }

bool SerialLineNews(ShortStr& notice) {
  std::lock_guard<std::mutex> g(d.newsLock);
  if (!d.hasNews) return false;
  notice = d.news;
  d.hasNews = false;
  return true;
}
