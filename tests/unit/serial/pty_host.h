// A kernel pty pair standing for the host's end of a line: the driver opens the slave as
// its device, the test plays the host on the master.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "../support/wait_until.h"
#include "platform/platform_options.h"
#include "platform/wake.h"
#include "serial/serial.h"

struct PtyHost {
  int master = -1;
  std::string slavePath;

  PtyHost() {
    int slave = -1;
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    slavePath = name;
    close(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~PtyHost() {
    if (master >= 0) close(master);
  }

  // Writes all of bytes, waiting while the pty is full; gives up once *stop is set (a
  // host thread that is being ended while nobody reads).
  void Write(const std::string& bytes, const std::atomic<bool>* stop = nullptr) {
    size_t done = 0;
    while (done < bytes.size() && !(stop && *stop)) {
      ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
      if (n > 0)
        done += size_t(n);
      else {
        pollfd p{master, POLLOUT, 0};
        poll(&p, 1, 20);
      }
    }
  }

  // What one read gives once bytes are there, or "" when none came within ms.
  std::string ReadSome(int ms) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return "";
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    return n > 0 ? std::string(buf, size_t(n)) : "";
  }

  // What the driver sent, read until done(received) or ms have passed.
  std::string Read(int ms, const std::function<bool(const std::string&)>& done = nullptr) {
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (done && done(got)) break;
      int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                         end - std::chrono::steady_clock::now())
                         .count());
      got += ReadSome(left > 0 ? left : 0);
    }
    return got;
  }
  std::string ReadBytes(size_t count, int ms = 3000) {
    return Read(ms, [count](const std::string& s) { return s.size() >= count; });
  }
};

// What the ring gives until it has given count bytes or ms pass.
inline std::string TakeAll(size_t count, int ms = 3000) {
  std::string got;
  WaitUntil(
      [&] {
        uint8_t b;
        while (SerialTakeByte(b)) got.push_back(char(b));
        return got.size() >= count;
      },
      ms);
  return got;
}

inline uint16_t RingUsed() {
  int used = int(rxRing.rxWriteIndex) - int(rxRing.rxReadIndex);
  return uint16_t(used < 0 ? used + kRxRingSize : used);
}

// Installs COM1 on LINE.
inline void InstallOn(const std::string& line) {
  platformOptions.com[0] = line;
  SerialInstall(1);
}

// Takes count bytes the way Kermit's receive does: listening, from the ring, waiting on
// WakeFd() between; what came within ms.
inline std::string TakeListening(size_t count, int ms = 3000) {
  std::string got;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  SerialListen(true);
  while (got.size() < count && std::chrono::steady_clock::now() < end) {
    uint8_t b;
    if (SerialTakeByte(b)) {
      got.push_back(char(b));
      continue;
    }
    pollfd p{WakeFd(), POLLIN, 0};
    if (poll(&p, 1, 1) > 0) DrainWake();
  }
  SerialListen(false);
  return got;
}
