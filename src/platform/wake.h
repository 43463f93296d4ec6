// News from the line for the main loop's idle wait. The line's reader thread calls
// WakeMain() when it has stored bytes in a ring the program had emptied (or when the line
// changes state), and NoteLineProgress() when it has added to bytes still unread: those
// need no wake-up, since the program will find them. The program's own takes from the
// ring count too (NoteLineTaken). Frontends include WakeFd() in what they wait on.
// LineProgress() counts all of these, so a poll can tell whether anything happened on the
// line since its previous look: a loop that took bytes since then has more to take, and
// one that took none may wait.
#pragma once
#include <cstdint>

void WakeMain();          // any thread
void NoteLineProgress();  // any thread: counted like WakeMain(), without the wake-up
int WakeFd();             // readable after WakeMain() (or see WakeOnReadable); frontends drain it
// Takes back the WakeMain()s (main thread, after a wait that WakeFd() ended). Every call
// reads what the wake-ups wrote, so a wake-up that its thread has not yet finished can
// never leave WakeFd() readable with nothing left to take back.
void DrainWake();
uint64_t LineProgress();  // monotonic count of the news above

// Main thread: the program took bytes of the line (a count of takes, however many bytes).
extern uint64_t lineTakes;
inline void NoteLineTaken() { ++lineTakes; }

// Main thread: after WakeOnReadable(fd), a wait on WakeFd() ends also while fd has bytes to
// read (they stay until the main program reads them), until WakeOnReadable(-1). Ending
// costs nothing at once: the descriptor leaves the set at the first wait it would end
// after that, or when another one is given, so a run of short waits costs no system call.
// renew: fd was closed and opened again, perhaps under the same number.
void WakeOnReadable(int fd, bool renew = false);
