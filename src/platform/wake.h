// News from the line for the main loop's idle wait. The line's reader thread calls
// WakeMain() after it has stored bytes (or when the line changes state); frontends include
// WakeFd() in what they wait on. LineProgress() counts the wake-ups, so a poll can tell
// whether anything happened on the line since its previous look.
#pragma once
#include <cstdint>

void WakeMain();          // any thread
int WakeFd();             // an eventfd, readable after WakeMain(); frontends drain it
void DrainWake();         // empties the eventfd (main thread, after a wait)
uint64_t LineProgress();  // monotonic count of WakeMain() calls
