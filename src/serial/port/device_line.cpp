// A serial device through termios, held exclusively while open: flock on the descriptor
// and a UUCP lock file (LCK..NAME with our PID) where the lock directory is writable, so
// other terminal programs and getty see it taken. A lock of a process that is gone is
// removed.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "serial/port/line.h"

namespace {
struct Rate {
  speed_t code;
  uint32_t baud;
};
constexpr Rate kRates[] = {{B50, 50},         {B75, 75},        {B110, 110},     {B134, 134},
                           {B150, 150},       {B200, 200},      {B300, 300},     {B600, 600},
                           {B1200, 1200},     {B1800, 1800},    {B2400, 2400},   {B4800, 4800},
                           {B9600, 9600},     {B19200, 19200},  {B38400, 38400}, {B57600, 57600},
                           {B115200, 115200}, {B230400, 230400}};

const Rate& NearestRate(uint32_t baud) {
  const Rate* best = &kRates[0];
  for (const Rate& r : kRates)
    if ((r.baud > baud ? r.baud - baud : baud - r.baud) <
        (best->baud > baud ? best->baud - baud : baud - best->baud))
      best = &r;
  return *best;
}

uint32_t BaudOf(speed_t code) {
  for (const Rate& r : kRates)
    if (r.code == code) return r.baud;
  return 0;
}

// "LCK..ttyS0" for /dev/ttyS0, "LCK..pts_3" for /dev/pts/3.
std::string LockName(const std::string& path) {
  std::string name = path.compare(0, 5, "/dev/") == 0 ? path.substr(5) : path;
  for (char& c : name)
    if (c == '/') c = '_';
  return "LCK.." + name;
}

struct DeviceLine : Line {
  std::string path;
  int fd = -1;
  std::string lockPath;  // the UUCP lock file we made, empty when none
  termios found{};
  // What we asked for last: the kernel has a fixed set of rates, so the rate nearest to the
  // speed asked for reads back as that speed itself.
  LineControl programmed;
  bool isProgrammed = false;

  explicit DeviceLine(std::string p) : path(std::move(p)) {}
  ~DeviceLine() override { Close(); }

  std::string Name() const override { return path; }
  bool HasUart() const override { return true; }
  int Fd() const override { return fd; }

  bool TakeLockFile(std::string& reason) {
    // Named after the device itself, not a link to it, as other programs name it.
    char real[PATH_MAX];
    std::string device = realpath(path.c_str(), real) ? std::string(real) : path;
    const char* dirs[] = {"/var/lock", "/run/lock"};
    for (const char* dir : dirs) {
      if (access(dir, W_OK) != 0) continue;
      std::string file = std::string(dir) + "/" + LockName(device);
      for (int attempt = 0; attempt < 2; ++attempt) {
        int lf = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (lf >= 0) {
          char text[16];
          int len = snprintf(text, sizeof text, "%10d\n", int(getpid()));
          bool ok = write(lf, text, size_t(len)) == len;
          close(lf);
          if (!ok) {
            unlink(file.c_str());
            return true;  // a full disk is no reason to refuse the line
          }
          lockPath = file;
          return true;
        }
        if (errno != EEXIST) return true;
        long pid = ReadLockPid(file);
        if (pid > 0 && pid != getpid() && (kill(pid_t(pid), 0) == 0 || errno == EPERM)) {
          reason = "varattu (prosessi " + std::to_string(pid) + ", " + file + ")";
          return false;
        }
        unlink(file.c_str());  // stale: its process is gone, or it is ours from before
      }
      return true;
    }
    return true;
  }

  static long ReadLockPid(const std::string& file) {
    int lf = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (lf < 0) return -1;
    char text[64] = {};
    ssize_t n = read(lf, text, sizeof text - 1);
    close(lf);
    if (n <= 0) return -1;
    if (n == 4) {  // the binary form some old programs write
      int32_t pid;
      memcpy(&pid, text, 4);
      return pid;
    }
    return strtol(text, nullptr, 10);
  }

  void DropLockFile() {
    if (!lockPath.empty() && ReadLockPid(lockPath) == getpid()) unlink(lockPath.c_str());
    lockPath.clear();
  }

  // A device we may not open: the group that may, when there is one to join.
  static std::string NoPermission(const struct stat& st) {
    const group* g =
        (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP) ? getgrgid(st.st_gid) : nullptr;
    if (!g || !g->gr_name || !*g->gr_name) return ErrnoReason(EACCES);
    return ErrnoReason(EACCES) + " (liity ryhm\x84\x84n " + g->gr_name + ")";
  }

  // Another process holds the device with flock: which one, as the kernel's list of locks
  // says ("1: FLOCK  ADVISORY  WRITE PID MAJ:MIN:INODE 0 EOF", the device numbers in hex).
  static std::string Busy(const struct stat& st) {
    char key[64];
    snprintf(key, sizeof key, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
             static_cast<unsigned long long>(st.st_ino));
    FILE* locks = fopen("/proc/locks", "re");
    long pid = -1;
    if (locks) {
      char line[256];
      while (pid < 0 && fgets(line, sizeof line, locks)) {
        char kind[16], node[64];
        long who;
        if (sscanf(line, "%*d: %15s %*s %*s %ld %63s", kind, &who, node) == 3 &&
            strcmp(kind, "FLOCK") == 0 && strcmp(node, key) == 0 && who != getpid())
          pid = who;
      }
      fclose(locks);
    }
    return pid > 0 ? "varattu (prosessi " + std::to_string(pid) + ")" : std::string("varattu");
  }

  bool Open(std::string& reason) override {
    Close();
    // What is wrong with the path itself is said before anything is tried on it.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
      reason = ErrnoReason(errno);
      return false;
    }
    if (!S_ISCHR(st.st_mode)) {
      reason = "ei ole merkkilaite";
      return false;
    }
    if (!TakeLockFile(reason)) return false;
    fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      reason = errno == EACCES || errno == EPERM ? NoPermission(st) : ErrnoReason(errno);
      DropLockFile();
      return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      reason = errno == EWOULDBLOCK ? Busy(st) : ErrnoReason(errno);
      Close();
      return false;
    }
    if (tcgetattr(fd, &found) != 0) {
      reason = errno == ENOTTY ? "ei ole sarjalinja" : ErrnoReason(errno);
      Close();
      return false;
    }
    // Raw bytes, no flow control of the kernel's own (the driver does XON/XOFF), and no
    // hang-up on close, so a session on the host survives the program's exit.
    termios t = found;
    speed_t in = cfgetispeed(&found), out = cfgetospeed(&found);
    cfmakeraw(&t);
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(HUPCL | CRTSCTS);
    t.c_cflag = (t.c_cflag & ~(CSIZE | CSTOPB | PARENB | PARODD)) |
                (found.c_cflag & (CSIZE | CSTOPB | PARENB | PARODD));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, in);
    cfsetospeed(&t, out);
    tcsetattr(fd, TCSANOW, &t);
    isProgrammed = false;
    return true;
  }

  void Close() override {
    if (fd >= 0) {
      termios back = found;
      back.c_cflag &= ~HUPCL;
      tcsetattr(fd, TCSANOW, &back);
      flock(fd, LOCK_UN);
      close(fd);
      fd = -1;
    }
    DropLockFile();
  }

  ssize_t ReadRaw(uint8_t* buf, size_t n) override { return read(fd, buf, n); }
  ssize_t WriteRaw(const uint8_t* buf, size_t n) override { return write(fd, buf, n); }

  void Program(const LineControl& lc) override {
    termios t;
    if (fd < 0 || tcgetattr(fd, &t) != 0) return;
    const Rate& rate = NearestRate(lc.baud);
    cfsetispeed(&t, rate.code);
    cfsetospeed(&t, rate.code);
    tcflag_t size = lc.wordBits == 5 ? CS5 : lc.wordBits == 6 ? CS6 : lc.wordBits == 7 ? CS7 : CS8;
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD);
    t.c_cflag |= size | (lc.stopBits == 2 ? CSTOPB : 0);
    if (lc.parity == 'E') t.c_cflag |= PARENB;
    if (lc.parity == 'O') t.c_cflag |= PARENB | PARODD;
    tcsetattr(fd, TCSANOW, &t);
    programmed = lc;
    isProgrammed = true;
  }

  bool ReadBack(LineControl& lc) override {
    termios t;
    if (fd < 0 || tcgetattr(fd, &t) != 0) return false;
    lc.baud = BaudOf(cfgetospeed(&t));
    if (isProgrammed && NearestRate(programmed.baud).baud == lc.baud) lc.baud = programmed.baud;
    switch (t.c_cflag & CSIZE) {
      case CS5: lc.wordBits = 5; break;
      case CS6: lc.wordBits = 6; break;
      case CS7: lc.wordBits = 7; break;
      default: lc.wordBits = 8; break;
    }
    lc.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    lc.parity = !(t.c_cflag & PARENB) ? 'N' : (t.c_cflag & PARODD) ? 'O' : 'E';
    return true;
  }

  size_t TxQueued() override {
    int queued = 0;
    if (fd < 0 || ioctl(fd, TIOCOUTQ, &queued) != 0 || queued < 0) return 0;
    return size_t(queued);
  }

  void Break(int ms, std::string& out) override {
    if (fd < 0) return;
    tcdrain(fd);
    if (ioctl(fd, TIOCSBRK) != 0) return;
    usleep(useconds_t(ms) * 1000);
    ioctl(fd, TIOCCBRK);
  }
};
}  // namespace

std::unique_ptr<Line> MakeDeviceLine(const std::string& path) {
  return std::make_unique<DeviceLine>(path);
}
