// Waiting in a test for something that another thread, a process or the clock brings about.
#pragma once
#include <chrono>
#include <functional>
#include <thread>

// Waits until cond holds or ms pass, asking it again every pollMs.
inline bool WaitUntil(const std::function<bool()>& cond, int ms = 3000, int pollMs = 1) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
  }
  return true;
}
