// News from the line for the main loop's idle wait. The line's reader thread calls
// WakeMain() when it has stored bytes in a ring the program had emptied (or when the line
// changes state), and NoteLineProgress() when it has added to bytes still unread: those
// need no wake-up, since the program will find them. Frontends include WakeFd() in what
// they wait on. LineProgress() counts both, so a poll can tell whether anything happened
// on the line since its previous look.
#pragma once
#include <cstdint>

void WakeMain();          // any thread
void NoteLineProgress();  // any thread: counted like WakeMain(), without the wake-up
int WakeFd();             // readable after WakeMain() (or see WakeOnReadable); frontends drain it
void DrainWake();         // takes back the WakeMain()s (main thread, after a wait)
uint64_t LineProgress();  // monotonic count of WakeMain() calls

// Main thread: after WakeOnReadable(fd), a wait on WakeFd() ends also while fd has bytes to
// read (they stay until the main program reads them), until WakeOnReadable(-1). Ending
// costs nothing at once: the descriptor leaves the set at the first wait it would end
// after that, or when another one is given, so a run of short waits costs no system call.
// renew: fd was closed and opened again, perhaps under the same number.
void WakeOnReadable(int fd, bool renew = false);
