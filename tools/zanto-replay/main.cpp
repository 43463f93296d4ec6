// zanto-replay [--us] [--cells] [--png OUT | --trace] [--screen] FILE: feeds FILE's bytes to
// the engine as terminal mode does after the program's start-up, and prints the screen, the
// cursor, the queued replies and the host words. How screens are checked from outside.
// With --png, a GS from the host switches to the vector-graphics mode as in terminal mode,
// the bytes after it go to the vector decoder, and the picture is saved as the PNG file OUT.
// With --trace, what each byte did is printed instead, a line for each control function by
// its name ("DECSTBM(5;20)") and for each run of text. The screen is printed then only when
// --screen asks for it.
// A regular file is mapped, not copied, so the tool needs little more memory than the file.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/sequence_trace.h"
#include "engine/work_area.h"
#include "platform/cp437.h"
#include "platform/frontend.h"
#include "platform/graphics/graphics.h"
#include "terminal/graphics/vector.h"

namespace {

constexpr const char* kUsage =
    "usage: zanto-replay [--us] [--cells] [--png OUT | --trace] [--screen] FILE\n"
    "  Feeds FILE's bytes to ZANTO's terminal engine as terminal mode does and prints the\n"
    "  screen (25 rows), the cursor, the replies queued for the host and the host words.\n"
    "  FILE - is standard input.\n"
    "  --us       the base character set is US ASCII (default: the Finnish 7-bit set)\n"
    "  --cells    each cell as four hex digits, character then attribute, not as text\n"
    "  --png OUT  a GS from the host enters vector graphics; the picture is saved as OUT\n"
    "             and nothing is printed (exit 1 when the bytes never enter graphics)\n"
    "  --trace    a line for each control function the bytes hold, by its name and\n"
    "             parameters (DECSTBM(5;20)), and for each run of text, in place of the\n"
    "             screen\n"
    "  --screen   with --png or --trace, print the screen too\n"
    "  --help     this text;  --version  the version\n";

// The keyboard of a replay: a GIN request in the bytes is answered at once with CR.
struct GinAnswer : Frontend {
  bool Open() override { return true; }
  void Close() override {}
  bool KeyWaiting() override { return true; }
  uint16_t ReadKey() override { return 0x1C0D; }
  void Present(bool) override {}
  void WaitForEvent(int) override {}
  void Bell() override {}
};

uint16_t printRequest, printFirstRow, printLastRow, noLocalEcho;
uint8_t hold;
uint8_t leftSet[4];

void StartEngine(bool usAscii) {
  InitEngine();
  SetHostVariables(printRequest, printFirstRow, printLastRow, noLocalEcho);
  SetHoldFlag(leftSet, hold);
  if (usAscii)
    UseUsAscii();
  else
    UseFinnishAscii();
  SetLineReport(19200, 8, 'N', 1);
  std::vector<uint16_t> blank(kScreenCells, 0x0720);
  WriteScreen(blank.data(), kScreenCells, 1, 1);
  WriteTextAt(1, 1, 0x07, ShortStr(), 1);
}

// Takes the host's bytes as terminal mode does: runs straight to the engine, and with a
// picture asked for, the vector-graphics mode entered at GS and fed from there on.
struct Replay {
  bool png = false;
  bool trace = false;
  SequenceTrace steps;
  void Feed(const uint8_t* bytes, size_t count) {
    if (trace) {
      std::string told;
      for (size_t at = 0; at < count; ++at) {
        TraceByte(steps, bytes[at], told);
        if (told.size() >= 1 << 16) Tell(told);
      }
      Tell(told);
      return;
    }
    for (size_t at = 0; at < count;) {
      if (png && graphicsMode) {
        uint8_t c = bytes[at++], failed = 0;
        VectorDecode(c, failed);
        continue;
      }
      at += FeedChars(bytes + at, count - at);
      if (png && (printRequest & 0x8000)) {
        printRequest &= 0x7FFF;
        TurnGraphicsOn();
      }
    }
  }
  void EndOfBytes() {
    if (!trace) return;
    std::string told;
    EndTrace(steps, told);
    Tell(told);
  }
  static void Tell(std::string& told) {
    std::fwrite(told.data(), 1, told.size(), stdout);
    told.clear();
  }
};

// A mapped file cut short by someone else while it is read raises SIGBUS at the first page
// past its new end; the replay then ends with that error instead of a crash.
sigjmp_buf fileCutShort;
void OnBusError(int) { siglongjmp(fileCutShort, 1); }

// A regular file is mapped whole; anything else (a pipe, a device, a file that cannot be
// mapped) is read in blocks as it comes. False, with the reason, when it cannot be read.
bool FeedFile(const char* path, Replay& replay, std::string& reason) {
  int fd = open(path, O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    reason = std::strerror(fd >= 0 && S_ISDIR(st.st_mode) ? EISDIR : errno);
    if (fd >= 0) close(fd);
    return false;
  }
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    size_t size = size_t(st.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      close(fd);
      madvise(map, size, MADV_SEQUENTIAL);
      struct sigaction onBusError {};
      onBusError.sa_handler = OnBusError;
      sigaction(SIGBUS, &onBusError, nullptr);
      if (sigsetjmp(fileCutShort, 1) != 0) {
        reason = "it was cut short while it was read";
        return false;
      }
      replay.Feed(static_cast<const uint8_t*>(map), size);
      munmap(map, size);
      return true;
    }
  }
  static uint8_t block[1 << 16];
  for (;;) {
    ssize_t n = read(fd, block, sizeof block);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      reason = std::strerror(errno);
      close(fd);
      return false;
    }
    replay.Feed(block, size_t(n));
  }
  close(fd);
  return true;
}

void PrintScreen(bool cells) {
  std::string out;
  for (int row = 0; row < kScreenRows; ++row) {
    const uint16_t* line = videoMemory.cells + row * kScreenCols;
    if (cells) {
      char field[8];
      for (int col = 0; col < kScreenCols; ++col) {
        std::snprintf(field, sizeof field, col ? " %02X%02X" : "%02X%02X", line[col] & 0xFF,
                      line[col] >> 8);
        out += field;
      }
    } else {
      size_t kept = out.size();
      for (int col = 0; col < kScreenCols; ++col) {
        uint8_t ch = uint8_t(line[col]);
        AppendUtf8(out, Cp437ToUnicode(ch));
        if (ch != 0x20 && ch != 0x00) kept = out.size();
      }
      out.resize(kept);
    }
    out += '\n';
  }
  std::fputs(out.c_str(), stdout);
  std::printf("cursor %u %u\n", unsigned(work.kursori_x), unsigned(work.kursori_y));
  std::string replies = "replies";
  if (unsaved.reply_read < unsaved.reply_count) {
    replies += ' ';
    char hex[4];
    for (int i = unsaved.reply_read; i < unsaved.reply_count; ++i) {
      std::snprintf(hex, sizeof hex, "%02X", unsaved.reply_buf[i]);
      replies += hex;
    }
  }
  std::printf("%s\n", replies.c_str());
  std::printf("host %u %u %u %u\n", unsigned(printRequest), unsigned(printFirstRow),
              unsigned(printLastRow), unsigned(noLocalEcho));
}

int UsageError() {
  std::fprintf(stderr, "%.*szanto-replay --help tells more\n",
               int(std::strchr(kUsage, '\n') + 1 - kUsage), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool usAscii = false, cells = false, screen = false, trace = false;
  const char* path = nullptr;
  const char* pngPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--help") == 0) return std::fputs(kUsage, stdout), 0;
    if (std::strcmp(a, "--version") == 0)
      return std::printf("zanto-replay (ZANTO) %s\n", ZANTO_VERSION), 0;
    if (std::strcmp(a, "--us") == 0)
      usAscii = true;
    else if (std::strcmp(a, "--cells") == 0)
      cells = true;
    else if (std::strcmp(a, "--screen") == 0)
      screen = true;
    else if (std::strcmp(a, "--trace") == 0)
      trace = true;
    else if (std::strcmp(a, "--png") == 0 && i + 1 < argc)
      pngPath = argv[++i];
    else if (!path && (a[0] != '-' || a[1] == 0))
      path = a;
    else
      return UsageError();
  }
  if (!path || (screen && !pngPath && !trace) || (trace && pngPath)) return UsageError();

  StartEngine(usAscii);
  GinAnswer ginAnswer;
  Replay replay;
  replay.trace = trace;
  if (pngPath) {
    setenv("ZANTO_GRAPHICS", "memory", 1);  // the picture is for the file, not for a screen
    frontend = &ginAnswer;
    replay.png = true;
  }
  std::string reason;
  if (!FeedFile(std::strcmp(path, "-") == 0 ? "/dev/stdin" : path, replay, reason)) {
    std::fprintf(stderr, "zanto-replay: cannot read %s: %s\n", path, reason.c_str());
    return 2;
  }
  replay.EndOfBytes();

  if ((!pngPath && !trace) || screen) PrintScreen(cells);
  if (pngPath) {
    if (!vectorState.graphicsReady) {
      std::fprintf(stderr, "zanto-replay: %s never entered graphics mode; no picture written\n",
                   path);
      return 1;
    }
    std::string error;
    if (!GraphicsSavePng(pngPath, error)) {
      std::fprintf(stderr, "zanto-replay: %s\n", error.c_str());
      return 2;
    }
  }
  return 0;
}
