#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/platform_options.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kJobPause = std::chrono::seconds(2);
constexpr size_t kQueueLimit = 4 << 20;  // a command that stops reading loses no more
// Bytes come one at a time (auto print): they are handed on in blocks, at the latest a
// moment after the first of a block came.
constexpr size_t kBlock = 4096;
constexpr auto kBlockDelay = std::chrono::milliseconds(20);

struct PrinterState {
  std::mutex m;
  std::condition_variable wake;     // the worker waits on it
  std::condition_variable drained;  // PrinterFlush waits on it
  bool chosen = false;
  std::string target;
  std::string queue;  // bytes the worker has not taken yet
  bool busy = false;  // the worker is writing a chunk
  bool failed = false;
  // Ends of jobs asked for (by PrinterFlush and ResetPrinter) and done, counted, so that a
  // waiter knows when its own request has been served.
  uint64_t endsWanted = 0;
  uint64_t endsDone = 0;
  bool closeFileRequested = false;
  bool started = false;
  Clock::time_point lastWrite;
  Clock::time_point firstQueued;  // of the bytes in queue
};

// Never destroyed: the worker may still run while the program's statics go away.
PrinterState& State() {
  static PrinterState* s = new PrinterState;
  return *s;
}

// Taken before main runs, so before anything changes the working directory.
const std::string startDirectoryOfRun = [] {
  char here[4096];
  return std::string(getcwd(here, sizeof here) ? here : "");
}();

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t i = 0;
  while (i <= dirs.size()) {
    size_t j = dirs.find(':', i);
    if (j == std::string::npos) j = dirs.size();
    std::string candidate = (j > i ? dirs.substr(i, j - i) : ".") + "/" + program;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return true;
    i = j + 1;
  }
  return false;
}

std::string ChooseTarget() {
  std::string given = platformOptions.lpt1;
  if (given.empty())
    if (const char* env = std::getenv("ZANTO_LPT1")) given = env;
  // A relative path is of the directory the program started in, not of where the user has
  // browsed since.
  if (!given.empty() && given[0] != '|' && given[0] != '/' && !startDirectoryOfRun.empty())
    given = startDirectoryOfRun + "/" + given;
  if (!given.empty()) return given;
  if (OnPath("lpr")) return "|lpr";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/LPT1.PRN";
}

// The worker's side: where the bytes go now.
struct Output {
  int fd = -1;
  pid_t pid = -1;  // the command of a pipe job
  bool isPipe = false;

  bool Open(const std::string& target) {
    isPipe = !target.empty() && target[0] == '|';
    if (!isPipe) {
      fd = open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
      return fd >= 0;
    }
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, p[0], 0);
    // The command's own messages would be drawn over the program's screen.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string command = target.substr(1);
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), command.data(), nullptr};
    int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(p[0]);
    if (rc != 0) {
      close(p[1]);
      pid = -1;
      return false;
    }
    fd = p[1];
    return true;
  }

  // A pipe job ends: the command gets its end of input and finishes the print. false: the
  // command failed (lpr without a printer, say).
  bool EndJob(bool closeFile) {
    if (fd < 0 || (!isPipe && !closeFile)) return true;
    bool ok = close(fd) == 0 || errno == EINTR;
    fd = -1;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
      ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    pid = -1;
    return ok;
  }

  bool WriteAll(const char* p, size_t n) {
    while (n > 0) {
      ssize_t w = write(fd, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      p += w;
      n -= size_t(w);
    }
    return true;
  }
};

void Worker() {
  // A command that exits early must not end the program with SIGPIPE; write gets EPIPE.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

  PrinterState& s = State();
  Output out;
  std::unique_lock lock(s.m);
  for (;;) {
    if (!s.queue.empty()) {
      Clock::time_point due = s.firstQueued + kBlockDelay;
      if (s.queue.size() < kBlock && s.endsDone >= s.endsWanted && Clock::now() < due) {
        s.wake.wait_until(lock, due);
        continue;
      }
      std::string chunk;
      chunk.swap(s.queue);
      std::string target = s.target;
      s.busy = true;
      lock.unlock();
      bool ok = true;
      size_t at = 0;
      while (ok && at < chunk.size()) {
        size_t ff = chunk.find('\f', at);
        size_t end = ff == std::string::npos ? chunk.size() : ff + 1;
        ok = (out.fd >= 0 || out.Open(target)) && out.WriteAll(chunk.data() + at, end - at);
        if (!ok || ff != std::string::npos) ok = out.EndJob(false) && ok;
        at = end;
      }
      lock.lock();
      s.busy = false;
      if (!ok) s.failed = true;
      s.drained.notify_all();
      continue;
    }
    if (s.endsDone < s.endsWanted) {
      uint64_t serving = s.endsWanted;
      bool closeFile = s.closeFileRequested;
      s.closeFileRequested = false;
      lock.unlock();
      bool ok = out.EndJob(closeFile);
      lock.lock();
      if (!ok) s.failed = true;
      s.endsDone = serving;
      s.drained.notify_all();
      continue;
    }
    if (out.fd >= 0 && out.isPipe) {
      Clock::time_point due = s.lastWrite + kJobPause;
      if (Clock::now() >= due) {
        lock.unlock();
        bool ok = out.EndJob(false);
        lock.lock();
        if (!ok) s.failed = true;
        continue;
      }
      s.wake.wait_until(lock, due);
    } else {
      s.wake.wait(lock);
    }
  }
}

void FlushAtExit() { PrinterFlush(3000); }

}  // namespace

uint16_t PrinterWrite(std::string_view bytes) {
  PrinterState& s = State();
  std::lock_guard lock(s.m);
  if (!s.chosen) {
    s.target = ChooseTarget();
    s.chosen = true;
  }
  if (!s.started) {
    s.started = true;
    std::thread(Worker).detach();
    std::atexit(FlushAtExit);
  }
  bool failed = s.failed;
  s.failed = false;
  if (s.queue.size() + bytes.size() > kQueueLimit) return kPrinterWriteFault;
  bool wasEmpty = s.queue.empty();
  s.queue.append(bytes);
  s.lastWrite = Clock::now();
  if (wasEmpty) s.firstQueued = s.lastWrite;
  if (wasEmpty || s.queue.size() >= kBlock) s.wake.notify_all();
  return failed ? kPrinterWriteFault : 0;
}

void PrinterFlush(int timeoutMs) {
  PrinterState& s = State();
  std::unique_lock lock(s.m);
  if (!s.started) return;
  uint64_t ticket = ++s.endsWanted;
  s.wake.notify_all();
  s.drained.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                     [&] { return s.endsDone >= ticket; });
}

std::string PrinterTarget() {
  PrinterState& s = State();
  std::lock_guard lock(s.m);
  if (!s.chosen) {
    s.target = ChooseTarget();
    s.chosen = true;
  }
  return s.target;
}

void ResetPrinter() {
  PrinterState& s = State();
  std::unique_lock lock(s.m);
  if (s.started) {
    uint64_t ticket = ++s.endsWanted;
    s.closeFileRequested = true;
    s.wake.notify_all();
    s.drained.wait_for(lock, std::chrono::seconds(3), [&] { return s.endsDone >= ticket; });
  }
  s.chosen = false;
  s.target.clear();
  s.failed = false;
}
