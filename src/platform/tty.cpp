#include "platform/tty.h"

#include <curses.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/keys.h"
#include "platform/paste.h"
#include "platform/video_memory.h"
#include "platform/wake.h"

namespace {

constexpr int kPresentIntervalMs = 15;
// How long the program gets to end by itself after SIGTERM, SIGINT or SIGHUP.
constexpr int kQuitGraceSeconds = 5;

uint64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec / 1000000);
}

// What a signal handler may do to give the terminal back: write precomputed bytes and set
// the saved modes. Filled when the terminal is taken over.
struct Emergency {
  termios savedModes;
  char restore[256];
  size_t restoreLen = 0;
};
Emergency emergency;
volatile sig_atomic_t terminalTaken = 0;
volatile sig_atomic_t quitRequested = 0;  // a signal asked the program to end
volatile sig_atomic_t quitAsked = 0;      // SIGINT or SIGTERM did: a second one ends it now
volatile sig_atomic_t hangupSeen = 0;     // SIGHUP: the terminal may have gone
volatile sig_atomic_t resized = 0;
int signalPipe[2] = {-1, -1};  // wakes the idle wait for the two above

void EmergencyRestore() {
  if (!terminalTaken) return;
  terminalTaken = 0;
  ssize_t r = write(STDOUT_FILENO, emergency.restore, emergency.restoreLen);
  (void)r;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &emergency.savedModes);
}

void Poke() {
  if (signalPipe[1] >= 0) {
    char c = 1;
    ssize_t r = write(signalPipe[1], &c, 1);
    (void)r;
  }
}

void OnFatalSignal(int sig) {
  EmergencyRestore();
  signal(sig, SIG_DFL);
  raise(sig);
}

// The first request to end unwinds the program as ALT-Z does, so the state is written; if
// the program has not ended after the grace time, or a second request comes, it ends now.
// A hang-up never counts as asking: a closed terminal window sends one to the program and
// its shell's end another, and the end of a login session sends SIGTERM and SIGHUP together
// (the kernel hands them over in either order); none of them may cut the writing of the
// state short.
void OnQuitSignal(int sig) {
  if (sig == SIGALRM || (sig != SIGHUP && quitAsked)) {
    OnFatalSignal(sig == SIGALRM ? SIGTERM : sig);
    return;
  }
  if (sig == SIGHUP)
    hangupSeen = 1;
  else
    quitAsked = 1;
  if (quitRequested) return;
  quitRequested = 1;
  alarm(kQuitGraceSeconds);
  Poke();
}

void OnResize(int) {
  resized = 1;
  Poke();
}

void Install(int sig, void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

void AppendCap(std::string& out, const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (s != nullptr && s != reinterpret_cast<char*>(-1)) out += s;
}

// The terminal's own line-drawing characters (its alternate set) for CP437's lines, blocks
// and signs, for a terminal whose character set has none of them.
const cchar_t* AlternateGlyph(uint8_t ch) {
  // clang-format off
  switch (ch) {
    case 0xB3: case 0xBA: return WACS_VLINE;
    case 0xC4: case 0xCD: return WACS_HLINE;
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return WACS_ULCORNER;
    case 0xBF: case 0xBB: case 0xB7: case 0xB8: return WACS_URCORNER;
    case 0xC0: case 0xC8: case 0xD3: case 0xD4: return WACS_LLCORNER;
    case 0xD9: case 0xBC: case 0xBD: case 0xBE: return WACS_LRCORNER;
    case 0xC3: case 0xC6: case 0xC7: case 0xCC: return WACS_LTEE;
    case 0xB4: case 0xB5: case 0xB6: case 0xB9: return WACS_RTEE;
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return WACS_TTEE;
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return WACS_BTEE;
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return WACS_PLUS;
    case 0xB0: return WACS_BOARD;
    case 0xB1: case 0xB2: return WACS_CKBOARD;
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xFE: return WACS_BLOCK;
    case 0xF8: return WACS_DEGREE;
    case 0xF1: return WACS_PLMINUS;
    case 0xF2: return WACS_GEQUAL;
    case 0xF3: return WACS_LEQUAL;
    case 0xE3: return WACS_PI;
    case 0x9C: return WACS_STERLING;
    case 0x07: case 0xF9: case 0xFA: return WACS_BULLET;
    case 0x04: return WACS_DIAMOND;
    case 0x18: case 0x1E: return WACS_UARROW;
    case 0x19: case 0x1F: return WACS_DARROW;
    case 0x10: case 0x1A: return WACS_RARROW;
    case 0x11: case 0x1B: return WACS_LARROW;
    default: return nullptr;
  }
  // clang-format on
}

// How a glyph goes to a terminal whose character set is not UTF-8 (LANG=C, a Latin-1
// locale): as the locale's own character when it has one, else from the alternate set,
// else as the nearest ASCII character.
struct NarrowGlyph {
  bool inLocale = false;
  const cchar_t* alternate = nullptr;
  char ascii = '?';
};

NarrowGlyph NarrowGlyphOf(uint8_t ch) {
  NarrowGlyph g;
  char32_t u = Cp437ToUnicode(ch);
  char bytes[MB_LEN_MAX];
  mbstate_t state{};
  g.inLocale = u < 0x80 || wcrtomb(bytes, wchar_t(u), &state) != size_t(-1);
  if (!g.inLocale) g.alternate = AlternateGlyph(ch);
  g.ascii = AsciiLookalike(ch);
  return g;
}

// PC colour numbers are blue-first (1 blue, 4 red); ANSI's are red-first.
constexpr short kPcToAnsi[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

struct Tty final : Frontend {
  bool open = false;
  bool tooSmall = false;
  bool repaint = true;
  bool stdinGone = false;  // its input has ended: the terminal is gone for good
  bool quitDelivered = false;
  int colourMode = 0;  // 2: 16 colours, 1: 8 colours with bold, 0: none
  uint16_t shown[kScreenCells] = {};
  int shownCursorX = -1, shownCursorY = -1, shownShape = -1;
  uint64_t lastPresentMs = 0;
  // When stdin was last found empty; a look within the same millisecond is not repeated,
  // so an idle poll loop costs one system call a millisecond.
  uint64_t stdinEmptyAtMs = 0;
  KeyDecoder decoder;
  bool utf8Output = true;   // the terminal's character set is UTF-8
  NarrowGlyph narrow[256];  // otherwise, how each glyph is drawn
  PasteBrackets pasteBrackets;
  SCREEN* screen = nullptr;
  int waitSet = -1;  // epoll: stdin, the line's wake-up, the signal pipe

  bool Open() override;
  void Close() override;
  bool KeyWaiting() override;
  uint16_t ReadKey() override;
  void Present(bool force) override;
  void WaitForEvent(int ms) override;
  void Bell() override {
    if (open && !TerminalLost()) beep();
  }
  bool TerminalLost() override;

  void SetUpColours();
  attr_t AttrOf(uint8_t a, short& pair) const;
  void DrawCell(int i);
  void ShowCursor();
  void CheckSize();
  void DrawTooSmall(int cols, int rows);
  void ReadInput();
};

bool Tty::Open() {
  if (open) return true;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs(
        "zanto: tarvitaan p\xC3\xA4\xC3\xA4te (stdin ja stdout eiv\xC3\xA4t saa olla "
        "ohjattuja)\n",
        stderr);
    return false;
  }
  // The screens are drawn in the locale's character set: UTF-8, or another (see NarrowGlyph).
  setlocale(LC_ALL, "");
  utf8Output = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  decoder.utf8 = utf8Output;
  // Typed letters of an 8-bit set (Latin-1's ä is E4h); C has none, so E4h is ALT-d there.
  for (int byte = 0xA0; !utf8Output && byte <= 0xFF; ++byte) {
    const char c = char(byte);
    wchar_t u = 0;
    mbstate_t state{};
    if (mbrtowc(&u, &c, 1, &state) == 1) decoder.eightBit[byte - 0x80] = char32_t(u);
  }

  if (tcgetattr(STDIN_FILENO, &emergency.savedModes) != 0) {
    std::fprintf(stderr, "zanto: %s\n", std::strerror(errno));
    return false;
  }
  if (signalPipe[0] < 0 && pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::fprintf(stderr, "zanto: %s\n", std::strerror(errno));
    return false;
  }
  // Ours before ncurses starts, so it installs none of its own.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM}) Install(sig, OnQuitSignal);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) Install(sig, OnFatalSignal);
  Install(SIGWINCH, OnResize);
  if (waitSet < 0) {
    waitSet = epoll_create1(EPOLL_CLOEXEC);
    for (int fd : {int(STDIN_FILENO), WakeFd(), signalPipe[0]}) {
      epoll_event e{};
      e.events = EPOLLIN;
      e.data.fd = fd;
      epoll_ctl(waitSet, EPOLL_CTL_ADD, fd, &e);
    }
  }
  signal(SIGPIPE, SIG_IGN);
  signal(SIGTSTP, SIG_IGN);

  set_escdelay(KeyDecoder::kEscWaitMs);
  screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    std::fprintf(stderr, "zanto: p\xC3\xA4\xC3\xA4tett\xC3\xA4 %s ei tunneta\n",
                 getenv("TERM") ? getenv("TERM") : "");
    return false;
  }
  set_term(screen);
  // The alternate set is known once the terminal is.
  if (!utf8Output)
    for (int ch = 0; ch < 256; ++ch) narrow[ch] = NarrowGlyphOf(uint8_t(ch));
  char* cup = tigetstr(const_cast<char*>("cup"));
  if (cup == nullptr || cup == reinterpret_cast<char*>(-1)) {
    endwin();
    delscreen(screen);
    screen = nullptr;
    std::fprintf(stderr,
                 "zanto: p\xC3\xA4\xC3\xA4te %s ei osaa siirt\xC3\xA4\xC3\xA4 kohdistinta\n",
                 getenv("TERM") ? getenv("TERM") : "");
    return false;
  }
  raw();
  noecho();
  nonl();
  typeahead(-1);
  leaveok(stdscr, FALSE);
  // Every key byte reaches the program: no flow control, no CR/LF mapping by the tty.
  termios t;
  tcgetattr(STDIN_FILENO, &t);
  t.c_iflag &= ~tcflag_t(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &t);
  def_prog_mode();

  std::string restore;
  restore += "\x1b[?2004l";  // bracketed paste off
  AppendCap(restore, "sgr0");
  AppendCap(restore, "cnorm");
  AppendCap(restore, "Se");
  AppendCap(restore, "rmcup");
  restore.resize(std::min(restore.size(), sizeof emergency.restore));
  std::memcpy(emergency.restore, restore.data(), restore.size());
  emergency.restoreLen = restore.size();
  terminalTaken = 1;
  open = true;
  std::atexit([] {
    if (frontend) frontend->Close();
  });

  // Pasted text comes bracketed, so it can be paced as a paste rather than typed at once.
  std::fputs("\x1b[?2004h", stdout);
  std::fflush(stdout);
  SetUpColours();
  clear();
  repaint = true;
  CheckSize();
  Present(true);
  return true;
}

// Gone for good once its input has ended or the line has hung up: a SIGHUP sends the
// program to look, as a user's kill -HUP to a terminal still there leaves it working.
bool Tty::TerminalLost() {
  if (stdinGone || !hangupSeen) return stdinGone;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) stdinGone = true;
  return stdinGone;
}

void Tty::Close() {
  if (!open) return;
  open = false;
  if (TerminalLost()) {
    // Nothing can be given back to a terminal that has hung up, and a write could wait
    // for a reader that is never coming.
    terminalTaken = 0;
    return;
  }
  std::fputs("\x1b[?2004l", stdout);
  char* se = tigetstr(const_cast<char*>("Se"));
  if (se != nullptr && se != reinterpret_cast<char*>(-1)) putp(se);
  curs_set(1);
  endwin();
  delscreen(screen);
  screen = nullptr;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &emergency.savedModes);
  terminalTaken = 0;
  std::fflush(stdout);
}

void Tty::SetUpColours() {
  colourMode = 0;
  if (!has_colors() || start_color() != OK) return;
  if (COLORS >= 16 && COLOR_PAIRS > 128) {
    colourMode = 2;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 16; ++fg)
        init_pair(short(1 + bg * 16 + fg), short(kPcToAnsi[fg & 7] + (fg & 8)), kPcToAnsi[bg]);
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    // Pair 0 is fixed to the terminal's default: give it white on black, the PC's 07h.
    colourMode = 1;
    for (int i = 1; i < 64; ++i) {
      int code = i ^ 7;
      init_pair(short(i), kPcToAnsi[code & 7], kPcToAnsi[code >> 3]);
    }
  }
}

attr_t Tty::AttrOf(uint8_t a, short& pair) const {
  int fg = a & 0x0F, bg = (a >> 4) & 7;
  attr_t attrs = (a & 0x80) ? A_BLINK : A_NORMAL;
  switch (colourMode) {
    case 2: pair = short(1 + bg * 16 + fg); return attrs;
    case 1: pair = short((bg * 8 + (fg & 7)) ^ 7); return attrs | ((fg & 8) ? A_BOLD : A_NORMAL);
    default:
      // A monochrome screen's reading of the attribute.
      pair = 0;
      if (bg == 7 && (fg & 7) == 0)
        attrs |= A_REVERSE;
      else if ((fg & 7) == 1)
        attrs |= A_UNDERLINE;
      if (fg & 8) attrs |= A_BOLD;
      return attrs;
  }
}

void Tty::DrawCell(int i) {
  uint16_t cell = videoMemory.cells[i];
  const uint8_t ch = uint8_t(cell & 0xFF);
  wchar_t text[CCHARW_MAX + 1] = {wchar_t(Cp437ToUnicode(ch)), 0};
  short pair = 0;
  attr_t attrs = AttrOf(uint8_t(cell >> 8), pair);
  if (!utf8Output && !narrow[ch].inLocale) {
    attr_t alternateAttrs = 0;
    short unused = 0;
    if (narrow[ch].alternate)
      getcchar(narrow[ch].alternate, text, &alternateAttrs, &unused, nullptr);
    else
      text[0] = wchar_t(narrow[ch].ascii), text[1] = 0;
    attrs |= alternateAttrs;
  }
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  mvadd_wch(i / kScreenCols, i % kScreenCols, &cc);
  shown[i] = cell;
}

// 0: hidden, 1: block, 3: underline (DECSCUSR's blinking forms, as the PC's cursor blinks).
int CursorShape() {
  int top = videoMemory.cursorScanTop, bottom = videoMemory.cursorScanBottom;
  return top > bottom ? 0 : (bottom - top >= 4 ? 1 : 3);
}

void Tty::ShowCursor() {
  int shape = CursorShape();
  int x = std::clamp(videoMemory.cursorX, 1, kScreenCols) - 1;
  int y = std::clamp(videoMemory.cursorY, 1, kScreenRows) - 1;
  move(y, x);
  if (shape != shownShape) {
    curs_set(shape == 0 ? 0 : 1);
    char* ss = tigetstr(const_cast<char*>("Ss"));
    if (shape != 0 && ss != nullptr && ss != reinterpret_cast<char*>(-1)) putp(tiparm(ss, shape));
    shownShape = shape;
  }
  shownCursorX = x;
  shownCursorY = y;
}

void Tty::DrawTooSmall(int cols, int rows) {
  clear();
  std::string first =
      "Ikkuna on liian pieni: nyt " + std::to_string(cols) + " x " + std::to_string(rows) + ".";
  std::string second = "ZANTO tarvitsee 80 x 25 merkki\x84.";
  if (utf8Output)
    second = Cp437ToUtf8(second);
  else
    for (char& c : second) c = AsciiLookalike(uint8_t(c));
  mvaddstr(0, 0, first.c_str());
  mvaddstr(1, 0, second.c_str());
  curs_set(0);
  shownShape = -1;
  refresh();
}

void Tty::CheckSize() {
  winsize ws{};
  int cols = COLS, rows = LINES;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    cols = ws.ws_col;
    rows = ws.ws_row;
    resizeterm(rows, cols);
  }
  tooSmall = cols < kScreenCols || rows < kScreenRows;
  clear();
  repaint = true;
  if (tooSmall) DrawTooSmall(cols, rows);
}

void Tty::Present(bool force) {
  if (!open || TerminalLost()) return;
  if (resized) {
    resized = 0;
    CheckSize();
  }
  if (tooSmall) return;
  bool cellsChanged = repaint || videoMemory.dirtyEnd > videoMemory.dirtyStart;
  bool cursorChanged = videoMemory.cursorX - 1 != shownCursorX ||
                       videoMemory.cursorY - 1 != shownCursorY || CursorShape() != shownShape;
  if (!cellsChanged && !cursorChanged) return;
  uint64_t now = NowMs();
  if (!force && now - lastPresentMs < kPresentIntervalMs) return;
  lastPresentMs = now;
  int start = repaint ? 0 : std::clamp(videoMemory.dirtyStart, 0, kScreenCells);
  int end = repaint ? kScreenCells : std::clamp(videoMemory.dirtyEnd, 0, kScreenCells);
  for (int i = start; i < end; ++i)
    if (repaint || videoMemory.cells[i] != shown[i]) DrawCell(i);
  videoMemory.dirtyStart = videoMemory.dirtyEnd = 0;
  repaint = false;
  ShowCursor();
  refresh();
}

void Tty::ReadInput() {
  if (stdinGone) return;
  for (;;) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) {
      stdinEmptyAtMs = NowMs();
      return;
    }
    uint8_t buf[256];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      // The terminal has gone away: end as a hang-up does.
      stdinGone = true;
      quitRequested = 1;
      return;
    }
    uint64_t now = NowMs();
    std::string keyBytes;
    for (ssize_t i = 0; i < n; ++i) pasteBrackets.Feed(buf[i], now, keyBytes);
    pasteBrackets.EndOfInput(keyBytes);
    for (unsigned char c : keyBytes) decoder.Feed(c, now);
    if (size_t(n) < sizeof buf) return;
  }
}

bool Tty::KeyWaiting() {
  if ((quitRequested && !quitDelivered) || TerminalLost()) return true;
  Present(false);
  uint64_t now = NowMs();
  if (now != stdinEmptyAtMs) ReadInput();
  decoder.Expire(now);
  pasteBrackets.Expire(now);
  return decoder.HasKey() || PasteKeyReady();
}

uint16_t Tty::ReadKey() {
  while (!KeyWaiting()) WaitForEvent(1000);
  if (TerminalLost()) {
    // Every wait for a key ends, so nothing can hold the way out.
    quitDelivered = true;
    CancelPaste();
    return kKeyAltZ;
  }
  if (quitRequested && !quitDelivered) {
    quitDelivered = true;
    CancelPaste();
    return kKeyAltZ;
  }
  if (!decoder.HasKey()) return TakePasteKey();
  uint16_t key = decoder.TakeKey();
  PasteSeesTypedKey(key);
  return key;
}

void Tty::WaitForEvent(int ms) {
  Present(true);
  if (decoder.HasKey() || PasteKeyReady() || (quitRequested && !quitDelivered) || TerminalLost())
    return;
  int wait = ms;
  for (int expiry : {decoder.MsUntilExpiry(NowMs()), pasteBrackets.MsUntilExpiry(NowMs())})
    if (expiry >= 0 && expiry < wait) wait = expiry;
  // One epoll set made once: an idle loop waits up to a thousand times a second, and
  // epoll_wait costs far less per wait than polling three descriptors afresh.
  epoll_event events[3];
  int ready = epoll_wait(waitSet, events, 3, wait);
  bool input = false;
  for (int i = 0; i < ready; ++i) {
    int fd = events[i].data.fd;
    if (fd == STDIN_FILENO) {
      input = true;
    } else if (fd == WakeFd()) {
      DrainWake();
    } else {
      char buf[64];
      while (read(signalPipe[0], buf, sizeof buf) > 0) {}
    }
  }
  if (!input) {
    stdinEmptyAtMs = NowMs();
    return;
  }
  ReadInput();
  if (stdinGone) epoll_ctl(waitSet, EPOLL_CTL_DEL, STDIN_FILENO, nullptr);
}

}  // namespace

Frontend* TtyFrontend() {
  static Tty tty;
  return &tty;
}
