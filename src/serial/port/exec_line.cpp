// exec:COMMAND: the command runs through /bin/sh -c on a new pty, as a login on a terminal
// would: the pty keeps the kernel's default mode, and the command sets its own. Its output
// is the host's output; TERM tells it what it talks to. When it ends the line is down for
// good; it is not run again.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

#include "serial/port/line.h"

namespace {
struct ExecLine : Line {
  std::string command;
  int fd = -1;
  pid_t child = -1;

  explicit ExecLine(std::string c) : command(std::move(c)) {}
  ~ExecLine() override { Close(); }

  std::string Name() const override { return "exec:" + command; }
  bool Retries() const override { return false; }
  int Fd() const override { return fd; }

  // The command talks to our DEC terminal, not to the terminal the program runs in.
  static std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string_view v(*e);
      if (v.starts_with("TERM=") || v.starts_with("COLUMNS=") || v.starts_with("LINES=") ||
          v.starts_with("COLORTERM=") || v.starts_with("TERM_PROGRAM"))
        continue;
      env.emplace_back(v);
    }
    env.emplace_back("TERM=vt220");
    return env;
  }

  bool Open(std::string& reason) override {
    Close();
    // Made before the fork: the child may only make async-signal-safe calls.
    std::vector<std::string> env = ChildEnvironment();
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    winsize size{};
    size.ws_row = 24;  // rows 1..24 are the terminal's; row 25 is the program's
    size.ws_col = 80;
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
      reason = ErrnoReason(errno);
      return false;
    }
    if (pid == 0) {
      // Only async-signal-safe calls from here: the parent has threads.
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU,
                      SIGWINCH, SIGALRM, SIGUSR1, SIGUSR2})
        sigaction(sig, &dfl, nullptr);
      close_range(3, ~0U, 0);
      execve("/bin/sh", const_cast<char* const*>(argv), envp.data());
      _exit(127);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fd = master;
    child = pid;
    return true;
  }

  void Close() override {
    if (fd >= 0) close(fd);  // the command's session gets its hang-up
    fd = -1;
    if (child <= 0) return;
    // Give it a moment to leave on the hang-up, then make sure.
    for (int i = 0; i < 40; ++i) {
      if (waitpid(child, nullptr, WNOHANG) != 0) {
        child = -1;
        return;
      }
      if (i == 0) kill(-child, SIGHUP);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    child = -1;
  }

  ssize_t ReadRaw(uint8_t* buf, size_t n) override { return read(fd, buf, n); }
  ssize_t WriteRaw(const uint8_t* buf, size_t n) override { return write(fd, buf, n); }
};
}  // namespace

std::unique_ptr<Line> MakeExecLine(const std::string& command) {
  return std::make_unique<ExecLine>(command);
}
