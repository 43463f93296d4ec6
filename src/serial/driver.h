// The driver's state, shared by the program's side (serial.cpp) and the reader thread
// (reader.cpp). Not for use outside src/serial.
#pragma once
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/pstr.h"
#include "serial/line_control.h"
#include "serial/port/line.h"
#include "serial/serial.h"

namespace serial_driver {
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto kTickPeriod = milliseconds(55);  // 18.2 Hz
constexpr auto kRetryPeriod = milliseconds(2000);
constexpr auto kConnectTimeout = milliseconds(10000);
// How long SerialSendByte waits on a full transmit queue that does not move before it
// gives the byte up: a peer that takes nothing must not hang the program.
constexpr auto kStalledSend = milliseconds(5000);
constexpr size_t kTxCapacity = 65536;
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
  // The XON check's tick (tests stretch it to tell its XON from the drain's).
  Clock::duration tickPeriod = kTickPeriod;
  // Held by the thread while it stores bytes, by the main program while it empties the
  // ring: a flush must not meet a half-published store.
  std::mutex storeLock;
  // Counts the flushes. What the thread holds or the kernel has buffered when one comes
  // was sent before it and goes too, before anything queued after it is sent.
  std::atomic<uint32_t> flushGeneration{0};
  // The last flush done, old input dropped and all: by the program itself on a line it may
  // read (see readsHere), at once; by the thread elsewhere. Both under storeLock.
  std::atomic<uint32_t> flushDone{0};

  // The main program reads the line itself (SerialListen) and the thread leaves it; set
  // by the main program, cleared by it when another consumer takes bytes.
  std::atomic<bool> mainReceives{false};
  bool listening = false;  // main program's: inside SerialListen(true)
  // The program's own read met the line's end: it does not listen again until the thread,
  // which finds the end too and takes the line down, has it up again. Under storeLock.
  std::atomic<bool> endSeenHere{false};
  // Counts the closes of the line: a descriptor number given to WakeOnReadable before one
  // may now stand for another file.
  std::atomic<uint32_t> lineCloses{0};
  uint32_t closesAtListen = 0;  // main program's
  // The consumer has taken the ring down to the XON mark while XOFF was pending: the
  // thread sends XON now rather than at the next tick.
  std::atomic<bool> xonWanted{false};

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
  // A line that is not tried again by itself (an exec: command that ended) is to be
  // opened once more: set by SerialRestartLine, taken by the thread.
  std::atomic<bool> restartWanted{false};

  LineControl lc;        // main program's; mirrored below for the thread
  bool lineSet = false;  // SerialSetLine has been called: a reopened device gets lc again
  std::mutex lcLock;     // lc and lineSet, for the thread's reopen
  std::atomic<uint8_t> rxMask{0xFF};
  std::atomic<uint8_t> xoffWire{kXoff}, xonWire{kXon};
  std::atomic<size_t> wireAhead{96};
  std::atomic<uint32_t> wireBaud{9600};

  std::mutex txLock;
  std::condition_variable txMoved;
  std::vector<uint16_t> txQueue = std::vector<uint16_t>(kTxCapacity);
  // Each byte's line form under the line control in force (the main program's, with lc).
  uint8_t txForm[256] = {};
  size_t txHead = 0, txCount = 0;
  size_t txLimit = kTxCapacity;  // a UART's queue holds only what may be ahead of the wire
  uint64_t txTaken = 0;          // entries the thread has taken, for the stalled-send check
  bool txStalled = false;        // the line has taken nothing for kStalledSend: drop at once
  // The thread has been told of queued bytes and has not looked yet: a burst of sends
  // costs one wake-up, not one a byte.
  std::atomic<bool> txSignalled{false};
  bool txBusy = false;  // the thread holds bytes (or a break) it has not written yet
  // A line without a UART that passes bytes as they are: while the queue is empty, the
  // thread holds nothing and no flush is under way, the main program writes to it itself,
  // under txLock, and a packet costs no wake-up of the thread before it leaves.
  bool writeThrough = false;
  // A line whose received bytes are data as they come (not telnet): the main program may
  // read it itself while it listens (SerialListen), a UART's device too.
  bool readsHere = false;
  // Where the read index stood at the main program's last own write (a flush counts as a
  // take). It writes itself again only once it has taken something since: an answer goes
  // out at once, while sends that follow one another unanswered are gathered by the thread
  // into writes of many at a time.
  uint32_t takenAtOwnWrite = ~0u;

  std::mutex newsLock;
  ShortStr news;
  bool hasNews = false;
  // The news of the line's last going down and its reason, kept while it stays so.
  ShortStr downNotice;
  std::string downReason;
  bool everUp = false;
  std::string lastReason;
};
extern Driver driver;

// Wakes the reader thread.
void Signal();
// Received bytes as the ring gets them (the receive mask applied, in place), with hostXoff
// kept from them.
void NoteHostFlow(uint8_t* bytes, size_t n);
uint16_t RingSize();
// True free slots (one stays empty so that full and empty differ).
int Room(uint16_t r, uint16_t w);
// The flow-control counts as the receive interrupt made them: free slots and unread bytes
// with lastIndex (not the ring's size) added when the difference is negative.
int XoffFree(uint16_t r, uint16_t w);
int XonUsed(uint16_t r, uint16_t w);
// Under storeLock: reads the line straight into the ring's free space, at most limit
// bytes, in at most two pieces (to the ring's end, then from its start), and publishes
// them. What the last read(2) gave: > 0 bytes came (on telnet perhaps none of them data;
// replies are appended), 0 the far end has closed, < 0 errno tells (EAGAIN: none now).
// stored is what went into the ring.
ssize_t ReadIntoRing(size_t limit, std::string& replies, size_t& stored);
// Under storeLock: the rest of a pending flush, by whichever side comes to it first. What
// the line had already buffered goes (as far as 64 KiB), the host's XON/XOFF and telnet's
// answers (appended to replies) kept from it, and the flush is done. What the last read(2)
// gave, as for ReadIntoRing; -1 with EAGAIN when nothing was pending or the line is down.
ssize_t FinishFlush(std::string& replies);
// Whether what a read gave means the far end is gone.
inline bool LineEndedBy(ssize_t n) {
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
}
// The thread's atomic copies of what the line control means for it.
void MirrorLineControl();
// News of the line for SerialLineNews.
void Announce(const std::string& what, const std::string& after);
void AnnounceDown(const std::string& reason);
// Whether a line that is down is tried again; whether the user may start it again.
bool Retrying();
bool Restartable();
// The reader thread's body.
void RunReader();
}  // namespace serial_driver
