// The reader thread plays the receive interrupt and the 18.2 Hz tick: it fills the ring,
// keeps hostXoff, sends XOFF when the ring is nearly full and XON when it has drained. It
// also writes the line: the main program's bytes reach it through a small transmit queue,
// and its own XOFF and XON go out ahead of that queue, so the two never interleave within
// a byte (nor within a telnet escape). It opens the line again when it has failed.
//
// On a line that passes bytes unchanged the main program may stand in for it both ways
// (see Driver::writeThrough and SerialListen): it writes when the thread has nothing on
// its way out and reads while it waits for an answer, under the same locks, so that a
// stop-and-wait exchange costs no hand-over between threads.
//
// Unlike a UART's ring, this one never overwrites unread bytes: when it is full the thread
// stops reading and the kernel, the pty or TCP holds the rest, while the XOFF already sent
// asks the host to stop.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/wake.h"
#include "serial/driver.h"

namespace serial_driver {

ssize_t ReadIntoRing(size_t limit, std::string& replies, size_t& stored) {
  stored = 0;
  const uint16_t r = driver.readIndex->load(std::memory_order_acquire);
  uint16_t w = driver.writeIndex->load(std::memory_order_relaxed);
  limit = std::min(limit, size_t(Room(r, w)));
  if (limit == 0) {
    errno = EAGAIN;  // a full ring: the line keeps what it has
    return -1;
  }
  ssize_t result = 0;
  for (int piece = 0; piece < 2 && stored < limit; ++piece) {
    // The free run from w: to the ring's end, or to one short of the read index.
    const size_t run = std::min(
        limit - stored, r > w ? size_t(r - w - 1) : size_t(RingSize() - w - (r == 0 ? 1 : 0)));
    uint8_t* at = driver.buffer + w;
    const ssize_t n = driver.line->ReadRaw(at, run);
    if (n <= 0) {
      // What the first read brought counts; the end or the error shows at the next read.
      if (piece == 0) result = n;
      break;
    }
    result += n;
    const size_t data = driver.line->Decode(at, size_t(n), replies);
    NoteHostFlow(at, data);
    w = w + data == RingSize() ? 0 : uint16_t(w + data);
    stored += data;
    if (size_t(n) < run) break;  // the line has nothing more just now
  }
  // Published once for both pieces: the thread's wake-up rule (AfterStore) looks at the
  // write index as it was before and after.
  driver.writeIndex->store(w, std::memory_order_release);
  return result;
}

namespace {
// Under storeLock, the line open: drops what the line has already buffered (as far as
// 64 KiB), keeping the host's XON/XOFF and telnet's answers (appended to replies) from it.
// What the last read(2) gave, as for ReadIntoRing.
ssize_t DropBuffered(std::string& replies) {
  uint8_t raw[4096];
  for (size_t dropped = 0; dropped < 64 * 1024;) {
    const ssize_t n = driver.line->ReadRaw(raw, sizeof raw);
    if (n <= 0) return n;
    const size_t data = driver.line->Decode(raw, size_t(n), replies);
    NoteHostFlow(raw, data);
    dropped += size_t(n);
  }
  errno = EAGAIN;  // as far as a flush goes: the rest is new enough
  return -1;
}
}  // namespace

ssize_t FinishFlush(std::string& replies) {
  const uint32_t flush = driver.flushGeneration.load();
  ssize_t n = -1;
  errno = EAGAIN;
  if (driver.flushDone.load() == flush) return n;
  {
    std::lock_guard<std::mutex> l(driver.lineLock);
    if (driver.state == LineState::Up && driver.line->Fd() >= 0) n = DropBuffered(replies);
  }
  driver.flushDone.store(flush);
  return n;
}

namespace {

struct Reader {
  std::string out;  // encoded bytes on their way out
  size_t outDone = 0;
  std::vector<uint8_t> priority;  // XOFF/XON to go before the next queued bytes
  std::string taking;             // bytes just taken from the queue, to be encoded
  Clock::time_point nextTick = Clock::now() + driver.tickPeriod;
  Clock::time_point lastXoff{};
  Clock::time_point nextRetry = Clock::now();
  Clock::time_point connectDeadline;

  void Down(const std::string& reason) {
    {
      std::lock_guard<std::mutex> g(driver.lineLock);
      driver.line->Close();
    }
    ++driver.lineCloses;
    // The notice before the state: whoever sees the line lost (SerialLineLost) finds the
    // reason in SerialLineDownNotice.
    if (driver.everUp || reason != driver.lastReason) AnnounceDown(reason);
    driver.everUp = false;
    driver.lastReason = reason;
    driver.state = LineState::Down;
    out.clear();
    outDone = 0;
    priority.clear();
    {
      std::lock_guard<std::mutex> g(driver.txLock);
      driver.txCount = 0;
      driver.txBusy = false;
      driver.txStalled = false;
    }
    driver.txMoved.notify_all();
    nextRetry = Clock::now() + kRetryPeriod;
    WakeMain();
  }

  void Up() {
    {
      // A host met anew has not held us with XOFF, and the program may read it itself.
      std::lock_guard<std::mutex> g(driver.storeLock);
      *driver.xoff = 0;
      driver.endSeenHere = false;
    }
    {
      std::lock_guard<std::mutex> g1(driver.lineLock);
      std::lock_guard<std::mutex> g2(driver.lcLock);
      if (driver.lineSet) driver.line->Program(driver.lc);
    }
    out = driver.line->Greeting();
    outDone = 0;
    driver.state = LineState::Up;
    if (!driver.lastReason.empty()) Announce("taas auki", "");
    driver.everUp = true;
    driver.lastReason.clear();
    WakeMain();
  }

  void TryOpen() {
    std::string reason;
    bool ok;
    {
      std::lock_guard<std::mutex> g(driver.lineLock);
      ok = driver.line->Open(reason);
    }
    if (!ok) return Down(reason);
    if (driver.line->Connecting()) {
      driver.state = LineState::Connecting;
      connectDeadline = Clock::now() + kConnectTimeout;
      return;
    }
    Up();
  }

  void FinishConnect() {
    std::string reason;
    if (!driver.line->FinishOpen(reason)) return Down(reason);
    if (driver.line->Connecting()) {
      connectDeadline = Clock::now() + kConnectTimeout;
      return;
    }
    Up();
  }

  // After bytes were stored (the write index was before): the XOFF mark tested once for
  // the block, and the program woken if it may be waiting for them.
  void AfterStore(uint16_t before) {
    const uint16_t w = driver.writeIndex->load(std::memory_order_relaxed);
    // Pairs with the consumer's fence when it finds the ring empty (LookAgainWhenEmpty).
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const uint16_t r = driver.readIndex->load(std::memory_order_relaxed);
    if (XoffFree(r, w) <= driver.xoffFree) Xoff();
    // A consumer that has not come to the end of what was there finds these without a
    // wake-up; only one that had taken everything may be waiting.
    if (r == before)
      WakeMain();
    else
      NoteLineProgress();
  }

  // The ring is at or above the XOFF mark: XOFF, and while it stays there a reminder at
  // most once a tick. The bytes the host sent before it stopped keep coming from the
  // kernel as the program takes, and one XOFF each would stop the host's pty over and
  // over again.
  void Xoff() {
    const auto now = Clock::now();
    if (!xonPending.exchange(true))
      nextTick = now + driver.tickPeriod;
    else if (now - lastXoff < driver.tickPeriod)
      return;
    priority.push_back(driver.xoffWire);
    lastXoff = now;
  }

  static bool FlushPending() { return driver.flushGeneration.load() != driver.flushDone.load(); }

  // After a flush the program has not done itself: drops what the line has already
  // buffered, telnet's answers to it going out.
  void DiscardFlushed() {
    if (!FlushPending()) return;
    ssize_t n;
    {
      std::lock_guard<std::mutex> g(driver.storeLock);
      n = FinishFlush(out);
    }
    if (LineEndedBy(n)) LineEnded(n);
  }

  // read(2) gave n <= 0 (not EAGAIN): the far end is gone.
  void LineEnded(ssize_t n) {
    // A command's pty reports its end as EIO; a connection or device as end of file.
    if (driver.line->Retries()) return Down(n == 0 ? "yhteys katkesi" : ErrnoReason(errno));
    Down("komento p\x84\x84ttyi");
  }

  int RoomNow() {
    return Room(driver.readIndex->load(std::memory_order_seq_cst),
                driver.writeIndex->load(std::memory_order_relaxed));
  }

  void Receive() {
    ssize_t n;
    {
      // Read and stored in one go under the lock that the main program's own reads take
      // too, so that bytes reach the ring in the order they came. Nothing is read after a
      // flush until DiscardFlushed has dropped what came before it.
      std::lock_guard<std::mutex> g(driver.storeLock);
      if (driver.mainReceives || FlushPending()) return;
      const uint16_t before = driver.writeIndex->load(std::memory_order_relaxed);
      size_t stored = 0;
      n = ReadIntoRing(RingSize(), out, stored);
      if (stored) AfterStore(before);
    }
    if (LineEndedBy(n)) LineEnded(n);
  }

  // The 18.2 Hz tick: XON once the ring has drained to the mark (used 20 or fewer) while
  // XOFF is pending.
  void Tick() {
    auto now = Clock::now();
    if (!xonPending || now < nextTick) return;
    nextTick = now + driver.tickPeriod;
    std::lock_guard<std::mutex> g(driver.storeLock);
    if (XonUsed(driver.readIndex->load(), driver.writeIndex->load()) <= driver.xonUsed) Xon();
  }

  // The same check, made by the consumer as it took the ring down to the mark (or flushed
  // it): it held then, whatever has come in since. Not before the input of a flush is gone,
  // so that the host does not start anew into it.
  void AnswerDrain() {
    if (!FlushPending() && driver.xonWanted.exchange(false) && xonPending) Xon();
  }

  void Xon() {
    priority.push_back(driver.xonWire);
    xonPending = false;
  }

  // How many more bytes a UART takes now without running ahead of the wire: its kernel
  // buffer is kept to about 10 ms of data, so that a host's XOFF stops us within a few
  // characters, as when each byte waited for the transmitter. Other lines take all.
  static size_t TxRoom() {
    if (!driver.hasUart) return kTxCapacity;
    size_t queued = driver.line->TxQueued(), ahead = driver.wireAhead;
    return queued >= ahead ? 0 : ahead - queued;
  }

  // While a UART is full: half of what may be ahead, at ten bits a character.
  static int TxRetryMs() {
    return int(
        std::clamp<uint64_t>(uint64_t(driver.wireAhead) / 2 * 10 * 1000 / driver.wireBaud, 1, 100));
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
    size_t head, left, room;
    {
      std::lock_guard<std::mutex> g(driver.txLock);
      // Nothing sent after a flush may go before the flush is done: its answer would be
      // thrown away with the old input.
      room = driver.txCount && !FlushPending() ? TxRoom() : 0;
      head = driver.txHead;
      left = driver.txCount;
    }
    // The entries from head on are the thread's alone: the program only adds after them.
    // So they are copied without holding up its sends.
    const uint16_t* queue = driver.txQueue.data();
    size_t taken = 0;
    if (left && room && queue[head] >= kBreakItem) {
      // The break follows what came before it.
      if (out.empty()) {
        breakMs = queue[head] - kBreakItem;
        taken = 1;
      }
    } else if (left && room) {
      // Bytes as they go on the wire straight into out where the line passes them as
      // they are; through the line's encoding otherwise.
      const bool plain = driver.line->PlainBytes();
      std::string& into = plain ? out : taking;
      const size_t base = into.size();
      into.resize(base + std::min(left, room));
      size_t at = head;
      for (; base + taken < into.size() && queue[at] < kBreakItem;
           ++taken, at = (at + 1) % kTxCapacity)
        into[base + taken] = char(queue[at]);
      into.resize(base + taken);
    }
    {
      std::lock_guard<std::mutex> g(driver.txLock);
      driver.txHead = (driver.txHead + taken) % kTxCapacity;
      driver.txCount -= taken;
      driver.txTaken += taken;
      if (taken) driver.txStalled = false;
      driver.txBusy = !out.empty() || taken > 0;
    }
    for (char b : taking) driver.line->Encode(uint8_t(b), out);
    driver.txMoved.notify_all();
    if (breakMs >= 0) {
      std::lock_guard<std::mutex> g(driver.lineLock);
      driver.line->Break(breakMs, out);
    }
  }

  void Transmit() {
    Refill();
    while (outDone < out.size()) {
      ssize_t n = driver.line->WriteRaw(reinterpret_cast<const uint8_t*>(out.data()) + outDone,
                                        out.size() - outDone);
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) return;
        return Down(ErrnoReason(errno));
      }
      outDone += size_t(n);
      if (outDone == out.size()) Refill();
    }
    std::lock_guard<std::mutex> g(driver.txLock);
    if (driver.txBusy && out.empty()) {
      driver.txBusy = false;
      driver.txMoved.notify_all();
    }
  }

  static bool Queued() {
    std::lock_guard<std::mutex> g(driver.txLock);
    return driver.txCount > 0;
  }

  bool WantsToWrite() { return outDone < out.size() || !priority.empty() || Queued(); }

  static int MsUntil(Clock::time_point t) {
    auto ms = std::chrono::duration_cast<milliseconds>(t - Clock::now()).count();
    return int(std::clamp<long long>(ms + 1, 0, 60000));
  }

  void Run() {
    if (driver.state == LineState::Connecting) connectDeadline = Clock::now() + kConnectTimeout;
    while (!driver.stopping) {
      LineState st = driver.state;
      if (st == LineState::Down &&
          ((Retrying() && Clock::now() >= nextRetry) || driver.restartWanted.exchange(false))) {
        TryOpen();
        st = driver.state;
      }
      if (st == LineState::Connecting && Clock::now() >= connectDeadline) {
        Down(ErrnoReason(ETIMEDOUT));
        st = driver.state;
      }
      DiscardFlushed();
      AnswerDrain();
      Tick();

      pollfd fds[2];
      fds[0] = {driver.controlFd, POLLIN, 0};
      int nfds = 1;
      bool reading = false;
      int retryTx = -1;
      if (st == LineState::Up) {
        short events = 0;
        if (driver.mainReceives && !FlushPending()) {
          // The main program reads the line itself for now (SerialListen).
        } else if (RoomNow() > 0) {
          events |= POLLIN;
          reading = true;
        } else {
          // Full: wait for the consumer to make room (it signals us at half).
          driver.readerWaiting.store(true, std::memory_order_seq_cst);
          if (RoomNow() > 0) {
            driver.readerWaiting = false;
            continue;
          }
        }
        bool outPending = outDone < out.size() || !priority.empty();
        if (outPending || (Queued() && TxRoom() > 0))
          events |= POLLOUT;
        else if (Queued())
          retryTx = TxRetryMs();
        // Nothing wanted (a full ring, nothing to send): leave the line out, or a hang-up
        // it reports would wake us at once, again and again.
        fds[1] = {events ? driver.line->Fd() : -1, events, 0};
        nfds = 2;
      } else if (st == LineState::Connecting) {
        fds[1] = {driver.line->Fd(), POLLOUT, 0};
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
        ssize_t r = read(driver.controlFd, &v, sizeof v);
        (void)r;
        driver.txSignalled = false;  // before the queue is looked at: later bytes signal anew
        AnswerDrain();
      }
      if (nfds < 2 || driver.stopping) continue;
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
      bool writeNow =
          (rev & (POLLOUT | POLLHUP | POLLERR)) || (WantsToWrite() && !(fds[1].events & POLLOUT));
      if (driver.state == LineState::Up && writeNow) Transmit();
    }
  }
};

}  // namespace

void RunReader() {
  Reader reader;
  reader.nextRetry = Clock::now() + kRetryPeriod;
  reader.Run();
}
}  // namespace serial_driver
