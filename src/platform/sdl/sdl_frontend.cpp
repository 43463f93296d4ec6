#include "platform/sdl/sdl_frontend.h"

#include <cstdio>

#include "platform/frontend.h"

#ifndef ZANTO_HAVE_SDL

namespace {
struct NoWindow final : Frontend {
  bool Open() override {
    std::fputs("zanto: t\xC3\xA4m\xC3\xA4 ZANTO on k\xC3\xA4\xC3\xA4nnetty ilman SDL:\xC3\xA4\xC3\xA4; "
               "k\xC3\xA4yt\xC3\xA4 --display=tty\n", stderr);
    return false;
  }
  void Close() override {}
  bool KeyWaiting() override { return false; }
  uint16_t ReadKey() override { return 0; }
  void Present(bool) override {}
  void WaitForEvent(int) override {}
  void Bell() override {}
};
}  // namespace

Frontend* SdlFrontend() {
  static NoWindow none;
  return &none;
}

#else

#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "platform/graphics/raster_fit.h"
#include "platform/graphics/view.h"
#include "platform/keys.h"
#include "platform/paste.h"
#include "platform/sdl/cell_font.h"
#include "platform/sdl/screen_picture.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/x11_display.h"
#include "platform/video_memory.h"
#include "platform/wake.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kPresentIntervalMs = 15;
// The VGA's blink rates: the cursor every 16 frames, blinking characters every 32.
constexpr int kCursorBlinkMs = 229;
constexpr int kTextBlinkMs = 457;
constexpr int kTextWidth = kScreenCols * kCellBaseWidth;
constexpr int kTextHeight = kScreenRows * kCellBaseHeight;

enum Request : int32_t { kRepaint = 1, kGraphicsOn, kGraphicsOff, kGraphicsChanged, kWarp, kTone, kStop };

// The PC speaker's bell: the tone the BIOS gives for BEL.
constexpr int kBellHz = 896, kBellMs = 150;
constexpr int kSampleRate = 22050;

uint64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec / 1000000);
}

// The largest whole scale at which a w x h picture fits into out x out.
int FitScale(int outW, int outH, int w, int h) { return std::max(1, std::min(outW / w, outH / h)); }

// What the main thread and the window's thread share; everything under lock.
struct Shared {
  std::mutex lock;
  // From the main thread: the screen to show.
  uint16_t cells[kScreenCells] = {};
  int cursorX = 1, cursorY = 1, cursorTop = 12, cursorBottom = 13;
  // From the window: what the user did.
  std::deque<uint16_t> keys;
  std::string pasted;
  int closes = 0;  // the window's close button (or a signal SDL turned into a quit)
  // The mouse in graphics mode, in raster pixels.
  int mouseX = 0, mouseY = 0, mouseButtons = 0, pressedSinceRead = 0;
  bool pointerInside = false;
  int warpX = 0, warpY = 0;
  uint64_t warpsAsked = 0, warpsDone = 0;
  std::condition_variable warped;
  // The window's start: 0 starting, 1 open, -1 failed with startError.
  int startState = 0;
  std::string startError;
  std::condition_variable started;
  // From the main thread: what the window is to do, in order.
  std::deque<std::pair<Request, int>> requests;
  // The window's end: its thread has returned, or the display went away under it and the
  // thread is held where it met the loss.
  bool finished = false;
  std::atomic<bool> displayLost{false};
  std::condition_variable ended;
};

struct Window {
  Shared& shared;
  int inputFd;  // written when the user did something; the main thread waits on it
  // On X the window's thread waits on the X connection and on requestFd, and the main
  // thread never calls SDL: a server that goes away is met by this thread alone. On other
  // drivers it waits in SDL's queue and a request is woken by an SDL user event.
  int xFd = -1;
  int requestFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  uint32_t requestEvent = uint32_t(-1);
  std::atomic<bool> repaintPending{false}, graphicsPending{false};

  explicit Window(Shared& s, int fd) : shared(s), inputFd(fd) {}

  void Push(Request r, int value = 0) {
    {
      std::lock_guard<std::mutex> hold(shared.lock);
      shared.requests.emplace_back(r, value);
    }
    if (xFd >= 0) {
      uint64_t one = 1;
      ssize_t n = write(requestFd, &one, sizeof one);
      (void)n;
    } else {
      SDL_Event e{};
      e.type = requestEvent;
      SDL_PushEvent(&e);
    }
  }

  // --- everything below runs on the window's thread ---
  SDL_Window* window = nullptr;
  // The cells and the picture are drawn here at the window's own size and go to the window
  // surface as they are: only the rows that changed travel to the X server.
  SDL_Surface* text = nullptr;     // wraps frame
  SDL_Surface* picture = nullptr;  // wraps pictureFrame, graphics mode
  int pictureW = 0, pictureH = 0;
  CellFont font;
  int scale = 0;
  std::vector<uint32_t> frame;
  std::vector<uint32_t> pictureFrame;
  uint16_t cells[kScreenCells] = {};
  int cursorX = 1, cursorY = 1, cursorTop = 12, cursorBottom = 13;
  // What each cell shows now, to paint only the cells whose look changed.
  struct Drawn {
    uint16_t cell = 0;
    CellLook look;
    bool valid = false;
  };
  Drawn drawn[kScreenCells];
  bool graphics = false;
  bool cursorOn = true, blinkHidden = false;
  Clock::time_point nextCursorBlink, nextTextBlink;
  // The mouse selection in text mode: cell indices, shown while active.
  int selAnchor = 0, selEnd = 0;
  bool selecting = false, selActive = false;
  SDL_AudioDeviceID audio = 0;
  bool audioTried = false;
  // ALT with keypad digits: the code so far, -1 when none is being typed.
  int altCode = -1;
  bool skipText = false;

  void Answer(int state, const std::string& error = {}) {
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.startState = state;
    shared.startError = error;
    shared.started.notify_all();
  }

  void Tell() {
    uint64_t one = 1;
    ssize_t r = write(inputFd, &one, sizeof one);
    (void)r;
  }

  void AddKey(uint16_t key) {
    {
      std::lock_guard<std::mutex> hold(shared.lock);
      shared.keys.push_back(key);
    }
    if (selActive) {
      selActive = false;
      PaintText();
    }
    Tell();
  }

  void AddPaste(char* clip) {
    if (clip && *clip) {
      std::lock_guard<std::mutex> hold(shared.lock);
      shared.pasted += clip;
    }
    SDL_free(clip);
    Tell();
  }

  bool Open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = SDL_GetError();
      return false;
    }
    requestEvent = SDL_RegisterEvents(1);
    SDL_Rect bounds{0, 0, 0, 0};
    int s = 1;
    if (SDL_GetDisplayUsableBounds(0, &bounds) == 0)
      s = FitScale(bounds.w * 9 / 10, bounds.h * 9 / 10, kTextWidth, kTextHeight);
    window = SDL_CreateWindow("ZANTO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              kTextWidth * s, kTextHeight * s, SDL_WINDOW_RESIZABLE);
    if (!window || requestEvent == uint32_t(-1)) {
      error = SDL_GetError();
      return false;
    }
    SDL_SetWindowMinimumSize(window, kTextWidth, kTextHeight);
    if (!SDL_GetWindowSurface(window)) {
      error = SDL_GetError();
      return false;
    }
    if (!Rescale(error)) return false;
    SDL_StartTextInput();
    return true;
  }

  // A square wave like the speaker's; without sound the window asks for attention instead.
  void Tone(int hz, int ms) {
    if (!audioTried) {
      audioTried = true;
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{};
        want.freq = kSampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (audio) SDL_PauseAudioDevice(audio, 0);
      }
    }
    if (!audio) {
      SDL_FlashWindow(window, SDL_FLASH_BRIEFLY);
      return;
    }
    // A tone already sounding is not lengthened by bells that pile up behind it.
    if (SDL_GetQueuedAudioSize(audio) > 0) return;
    hz = std::clamp(hz, 20, 10000);
    std::vector<int16_t> wave(size_t(kSampleRate) * std::clamp(ms, 1, 2000) / 1000);
    for (size_t i = 0; i < wave.size(); ++i)
      wave[i] = (i * 2 * size_t(hz) / kSampleRate) % 2 ? 6000 : -6000;
    SDL_QueueAudio(audio, wave.data(), uint32_t(wave.size() * sizeof(int16_t)));
  }

  void Close() {
    if (audio) SDL_CloseAudioDevice(audio);
    if (audioTried) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio = 0;
    if (picture) SDL_FreeSurface(picture);
    if (text) SDL_FreeSurface(text);
    if (window) SDL_DestroyWindow(window);
    picture = text = nullptr, window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }

  void OutputSize(int& w, int& h) {
    SDL_Surface* out = SDL_GetWindowSurface(window);
    if (out) w = out->w, h = out->h;
    else SDL_GetWindowSize(window, &w, &h);
  }

  // The cells are drawn at the largest whole scale that fits the window, from glyphs made
  // for that size: sharp at every size, never stretched.
  bool Rescale(std::string& error) {
    int w, h;
    OutputSize(w, h);
    int s = FitScale(w, h, kTextWidth, kTextHeight);
    if (s == scale && text) return true;
    CellFont made;
    if (!LoadCellFont(s, made, error)) return false;
    font = std::move(made);
    scale = s;
    if (text) SDL_FreeSurface(text);
    const int tw = kScreenCols * font.width, th = kScreenRows * font.height;
    frame.assign(size_t(tw) * th, kPcColours[0]);
    text = SDL_CreateRGBSurfaceWithFormatFrom(frame.data(), tw, th, 32, tw * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!text) {
      error = SDL_GetError();
      return false;
    }
    for (Drawn& d : drawn) d.valid = false;
    return true;
  }

  SDL_Rect TextArea() {
    int w, h;
    OutputSize(w, h);
    int tw = kScreenCols * font.width, th = kScreenRows * font.height;
    return SDL_Rect{(w - tw) / 2, (h - th) / 2, tw, th};
  }

  // The picture of graphics mode, in the middle of the window.
  SDL_Rect PictureArea() {
    int w, h;
    OutputSize(w, h);
    PictureSize p = FitRaster(w, h);
    return SDL_Rect{(w - p.width) / 2, (h - p.height) / 2, p.width, p.height};
  }

  int CellAt(int x, int y) {
    SDL_Rect a = TextArea();
    int col = std::clamp((x - a.x) / std::max(1, font.width), 0, kScreenCols - 1);
    int row = std::clamp((y - a.y) / std::max(1, font.height), 0, kScreenRows - 1);
    return row * kScreenCols + col;
  }

  void RasterAt(int x, int y, int& rx, int& ry) {
    SDL_Rect a = PictureArea();
    rx = std::clamp(int(int64_t(x - a.x) * kRasterWidth / std::max(1, a.w)), 0, kRasterWidth - 1);
    ry = std::clamp(int(int64_t(y - a.y) * kRasterHeight / std::max(1, a.h)), 0, kRasterHeight - 1);
  }

  bool AnyBlinking() const {
    for (uint16_t c : cells)
      if (c & 0x8000) return true;
    return false;
  }

  void TakeScreen() {
    std::lock_guard<std::mutex> hold(shared.lock);
    std::memcpy(cells, shared.cells, sizeof cells);
    cursorX = shared.cursorX, cursorY = shared.cursorY;
    cursorTop = shared.cursorTop, cursorBottom = shared.cursorBottom;
  }

  void PaintText() {
    if (graphics) return;
    const int stride = kScreenCols * font.width;
    int from = 0, to = 0;
    bool cursorShown = cursorOn && CursorRows(cursorTop, cursorBottom, font.height, from, to);
    int cursorCell = (std::clamp(cursorY, 1, kScreenRows) - 1) * kScreenCols + std::clamp(cursorX, 1, kScreenCols) - 1;
    int selFirst = std::min(selAnchor, selEnd), selLast = std::max(selAnchor, selEnd);
    int firstRow = kScreenRows, lastRow = -1;
    for (int i = 0; i < kScreenCells; ++i) {
      CellLook look;
      look.blinkHidden = blinkHidden && (cells[i] & 0x8000);
      look.inverse = selActive && i >= selFirst && i <= selLast;
      if (cursorShown && i == cursorCell) look.cursorFrom = from, look.cursorTo = to;
      Drawn& d = drawn[i];
      if (d.valid && d.cell == cells[i] && d.look.blinkHidden == look.blinkHidden &&
          d.look.inverse == look.inverse && d.look.cursorFrom == look.cursorFrom &&
          d.look.cursorTo == look.cursorTo)
        continue;
      PaintCell(font, cells[i], look, frame.data(), stride, (i % kScreenCols) * font.width,
                (i / kScreenCols) * font.height);
      d = Drawn{cells[i], look, true};
      firstRow = std::min(firstRow, i / kScreenCols);
      lastRow = std::max(lastRow, i / kScreenCols);
    }
    SDL_Surface* out = SDL_GetWindowSurface(window);
    if (lastRow < 0 || !out) return;
    SDL_Rect rows{0, firstRow * font.height, stride, (lastRow - firstRow + 1) * font.height};
    SDL_Rect a = TextArea();
    SDL_Rect dst{a.x, a.y + rows.y, rows.w, rows.h};
    SDL_BlitSurface(text, &rows, out, &dst);
    SDL_UpdateWindowSurfaceRects(window, &dst, 1);
  }

  void PaintPicture() {
    if (!graphics) return;
    SDL_Rect a = PictureArea();
    bool shrink = a.w < kRasterWidth;
    int tw = shrink ? a.w : kRasterWidth, th = shrink ? a.h : kRasterHeight;
    if (!picture || pictureW != tw || pictureH != th) {
      if (picture) SDL_FreeSurface(picture);
      pictureFrame.assign(size_t(tw) * th, kPcColours[0]);
      picture = SDL_CreateRGBSurfaceWithFormatFrom(pictureFrame.data(), tw, th, 32, tw * 4,
                                                   SDL_PIXELFORMAT_ARGB8888);
      pictureW = tw, pictureH = th;
      if (!picture) return;
    }
    {
      std::lock_guard<std::mutex> hold(RasterLock());
      Raster& r = TheRaster();
      r.TakeDirty();
      ShrinkRaster(r, tw, th, kPcColours[15], kPcColours[0], pictureFrame.data());
    }
    Show();
  }

  // The whole window anew: after a resize, an expose, a change of mode, a new picture.
  void Show() {
    SDL_Surface* out = SDL_GetWindowSurface(window);
    if (!out) return;
    SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 0, 0, 0));
    if (graphics && picture) {
      SDL_Rect a = PictureArea();
      if (a.w == picture->w) SDL_BlitSurface(picture, nullptr, out, &a);
      else SDL_BlitScaled(picture, nullptr, out, &a);
    } else if (!graphics && text) {
      SDL_Rect a = TextArea();
      SDL_BlitSurface(text, nullptr, out, &a);
    }
    SDL_UpdateWindowSurface(window);
  }

  void Repaint() {
    if (graphics) PaintPicture();
    else PaintText();
  }

  void Copy() {
    std::string utf8 = SelectionText(cells, selAnchor, selEnd);
    SDL_SetClipboardText(utf8.c_str());
    SDL_SetPrimarySelectionText(utf8.c_str());
  }

  void Mouse(int x, int y, int buttons) {
    {
      std::lock_guard<std::mutex> hold(shared.lock);
      shared.pressedSinceRead |= buttons & ~shared.mouseButtons;
      shared.mouseX = x, shared.mouseY = y, shared.mouseButtons = buttons;
    }
    Tell();
  }

  void Key(const SDL_KeyboardEvent& e) {
    const SDL_Keysym& k = e.keysym;
    KeyModifiers m = ModifiersOf(k.mod);
    skipText = false;
    if ((k.sym == SDLK_INSERT && m.shift && !m.ctrl && !m.alt) ||
        (k.sym == SDLK_v && m.ctrl && m.shift)) {
      AddPaste(SDL_GetClipboardText());
      skipText = true;
      return;
    }
    if (m.alt && KeypadDigit(k.sym) >= 0) {
      altCode = (std::max(altCode, 0) * 10 + KeypadDigit(k.sym)) % 1000;
      skipText = true;
      return;
    }
    if (uint16_t word = BiosKeyOf(k.sym, m)) {
      AddKey(word);
      // X11 gives the characters of ALT and keypad keys as text as well: not typed twice.
      skipText = true;
    }
  }

  void KeyUp(const SDL_KeyboardEvent& e) {
    if ((e.keysym.sym == SDLK_LALT || e.keysym.sym == SDLK_RALT) && altCode >= 0) {
      AddKey(uint16_t(altCode & 0xFF));  // as the BIOS gives it: scan code 0
      altCode = -1;
    }
  }

  void Text(const char* utf8) {
    if (skipText) {
      skipText = false;
      return;
    }
    // An input method may give several characters at once. Control glyphs and characters
    // CP437 lacks are not typed.
    for (unsigned char c : Utf8ToCp437(utf8))
      if (c >= 0x20) AddKey(uint16_t(ScanCodeOf(c) << 8 | c));
  }

  void Button(const SDL_MouseButtonEvent& e, bool down) {
    if (graphics) {
      int bit = e.button == SDL_BUTTON_LEFT ? 1 : e.button == SDL_BUTTON_RIGHT ? 2 : e.button == SDL_BUTTON_MIDDLE ? 4 : 0;
      int rx, ry, buttons;
      RasterAt(e.x, e.y, rx, ry);
      {
        std::lock_guard<std::mutex> hold(shared.lock);
        buttons = down ? (shared.mouseButtons | bit) : (shared.mouseButtons & ~bit);
      }
      Mouse(rx, ry, buttons);
      return;
    }
    if (e.button == SDL_BUTTON_MIDDLE && down) {
      char* primary = SDL_GetPrimarySelectionText();
      if (primary && *primary) return AddPaste(primary);
      SDL_free(primary);
      return AddPaste(SDL_GetClipboardText());
    }
    if (e.button != SDL_BUTTON_LEFT) return;
    if (down) {
      selAnchor = selEnd = CellAt(e.x, e.y);
      selecting = true;
      if (selActive) {
        selActive = false;
        PaintText();
      }
    } else if (selecting) {
      selecting = false;
      if (selActive) Copy();
    }
  }

  void Motion(const SDL_MouseMotionEvent& e) {
    if (graphics) {
      int rx, ry;
      RasterAt(e.x, e.y, rx, ry);
      int b = (e.state & SDL_BUTTON_LMASK ? 1 : 0) | (e.state & SDL_BUTTON_RMASK ? 2 : 0) |
              (e.state & SDL_BUTTON_MMASK ? 4 : 0);
      Mouse(rx, ry, b);
      return;
    }
    if (!selecting) return;
    int cell = CellAt(e.x, e.y);
    if (cell == selEnd && selActive) return;
    selEnd = cell;
    selActive = selActive || selEnd != selAnchor;
    PaintText();
  }

  void Warp() {
    int x, y;
    uint64_t asked;
    {
      std::lock_guard<std::mutex> hold(shared.lock);
      x = shared.warpX, y = shared.warpY, asked = shared.warpsAsked;
    }
    SDL_Rect a = PictureArea();
    SDL_WarpMouseInWindow(window, a.x + x * a.w / kRasterWidth, a.y + y * a.h / kRasterHeight);
    {
      std::lock_guard<std::mutex> hold(shared.lock);
      shared.warpsDone = asked;
    }
    shared.warped.notify_all();
  }

  void Closed() {
    {
      std::lock_guard<std::mutex> hold(shared.lock);
      ++shared.closes;
    }
    Tell();
  }

  // The next blink: the cursor's while it shows, the characters' while any blinks.
  int MsToNextBlink(Clock::time_point now) {
    Clock::time_point next = Clock::time_point::max();
    if (!graphics && cursorTop <= cursorBottom) next = std::min(next, nextCursorBlink);
    if (!graphics && AnyBlinking()) next = std::min(next, nextTextBlink);
    if (next == Clock::time_point::max()) return -1;
    return int(std::max<int64_t>(0, std::chrono::duration_cast<milliseconds>(next - now).count()));
  }

  void Blink(Clock::time_point now) {
    bool changed = false;
    if (now >= nextCursorBlink) {
      cursorOn = !cursorOn;
      nextCursorBlink = now + milliseconds(kCursorBlinkMs);
      changed = true;
    }
    if (now >= nextTextBlink) {
      blinkHidden = !blinkHidden;
      nextTextBlink = now + milliseconds(kTextBlinkMs);
      changed = true;
    }
    if (changed) PaintText();
  }

  // Xlib met a broken connection on this thread, which never returns from here.
  void DisplayLost() {
    {
      std::lock_guard<std::mutex> hold(shared.lock);
      shared.displayLost = true;
      if (shared.startState == 0) shared.startState = -1, shared.startError = "yhteys n\xC3\xA4ytt\xC3\xB6\xC3\xB6n katkesi";
      shared.started.notify_all();
      shared.ended.notify_all();
      shared.warped.notify_all();
    }
    Tell();
  }

  void Run() {
    // A write to a server that is gone must come back as EPIPE, not end the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    Serve();
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.finished = true;
    shared.ended.notify_all();
  }

  void Serve() {
    std::string error;
    if (!Open(error)) {
      Close();
      Answer(-1, error);
      return;
    }
    lossWatcher = this;
    if (requestFd >= 0 && CatchX11Loss([] { if (lossWatcher) lossWatcher->DisplayLost(); }))
      xFd = X11ConnectionFd(window);
    Answer(1);
    Show();
    nextCursorBlink = Clock::now() + milliseconds(kCursorBlinkMs);
    nextTextBlink = Clock::now() + milliseconds(kTextBlinkMs);
    for (;;) {
      if (!TakeRequests()) break;
      Blink(Clock::now());
      // Every event SDL has, so the X connection has nothing unread when the wait begins.
      SDL_Event e;
      while (SDL_PollEvent(&e)) Dispatch(e, error);
      Wait(MsToNextBlink(Clock::now()), error);
    }
  }

  void Wait(int ms, std::string& error) {
    if (xFd < 0) {
      SDL_Event e;
      if (ms < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, ms)) Dispatch(e, error);
      return;
    }
    pollfd fds[2] = {{xFd, POLLIN, 0}, {requestFd, POLLIN, 0}};
    if (poll(fds, 2, ms) > 0 && fds[1].revents) {
      uint64_t v;
      ssize_t n = read(requestFd, &v, sizeof v);
      (void)n;
    }
  }

  // false: the window is closed and the thread ends.
  bool TakeRequests() {
    std::deque<std::pair<Request, int>> todo;
    {
      std::lock_guard<std::mutex> hold(shared.lock);
      todo.swap(shared.requests);
    }
    for (auto [request, value] : todo) {
      switch (request) {
        case kRepaint:
          repaintPending = false;
          TakeScreen();
          // A moved cursor shows at once, as the PC's does.
          cursorOn = true;
          nextCursorBlink = Clock::now() + milliseconds(kCursorBlinkMs);
          PaintText();
          break;
        case kGraphicsOn: graphics = true; selecting = selActive = false; PaintPicture(); break;
        case kGraphicsOff:
          graphics = false;
          PaintText();
          Show();
          break;
        case kGraphicsChanged: graphicsPending = false; PaintPicture(); break;
        case kWarp: Warp(); break;
        case kTone: Tone(value >> 16, value & 0xFFFF); break;
        case kStop: Close(); return false;
      }
    }
    return true;
  }

  void Dispatch(const SDL_Event& e, std::string& error) {
    switch (e.type) {
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (!Rescale(error)) std::fprintf(stderr, "zanto: %s\n", error.c_str());
            Repaint();
            Show();
            break;
          case SDL_WINDOWEVENT_EXPOSED: SDL_UpdateWindowSurface(window); break;
          case SDL_WINDOWEVENT_ENTER:
          case SDL_WINDOWEVENT_LEAVE: {
            std::lock_guard<std::mutex> hold(shared.lock);
            shared.pointerInside = e.window.event == SDL_WINDOWEVENT_ENTER;
            break;
          }
          case SDL_WINDOWEVENT_CLOSE: Closed(); break;
          default: break;
        }
        break;
      case SDL_QUIT: Closed(); break;
      case SDL_KEYDOWN: Key(e.key); break;
      case SDL_KEYUP: KeyUp(e.key); break;
      case SDL_TEXTINPUT: Text(e.text.text); break;
      case SDL_MOUSEBUTTONDOWN: Button(e.button, true); break;
      case SDL_MOUSEBUTTONUP: Button(e.button, false); break;
      case SDL_MOUSEMOTION: Motion(e.motion); break;
      default: break;
    }
  }

  static inline Window* lossWatcher = nullptr;
};

// The graphics library's view of this window: the picture takes the window's place while
// graphics mode shows; the window's keys reach the program through the frontend anyway.
struct PictureView : RasterView {
  Window& w;
  explicit PictureView(Window& window) : w(window) {}
  bool Show() override {
    w.Push(kGraphicsOn);
    return true;
  }
  void Hide() override { w.Push(kGraphicsOff); }
  void Changed() override {
    if (!w.graphicsPending.exchange(true)) w.Push(kGraphicsChanged);
  }
  bool HasMouse() override { return true; }
  void ReadMouse(int& x, int& y, int& buttons) override {
    std::lock_guard<std::mutex> hold(w.shared.lock);
    x = w.shared.mouseX, y = w.shared.mouseY;
    buttons = w.shared.mouseButtons | w.shared.pressedSinceRead;
    w.shared.pressedSinceRead = 0;
  }
  void WarpMouse(int x, int y) override {
    {
      std::lock_guard<std::mutex> hold(w.shared.lock);
      // Only while the pointer is in the window: it is never taken from another one.
      if (!w.shared.pointerInside) return;
      w.shared.mouseX = w.shared.warpX = x, w.shared.mouseY = w.shared.warpY = y;
      ++w.shared.warpsAsked;
    }
    w.Push(kWarp);
    // Until the server has it, so a later move of the user's is not undone by it.
    std::unique_lock<std::mutex> hold(w.shared.lock);
    w.shared.warped.wait_for(hold, std::chrono::seconds(1),
                             [this] { return w.shared.warpsDone >= w.shared.warpsAsked || w.shared.displayLost; });
  }
};

struct Sdl final : Frontend {
  Shared shared;
  int inputFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  Window win{shared, inputFd};
  std::thread thread;
  bool open = false;
  int waitSet = -1;
  std::deque<uint16_t> keys;  // taken from the window, not yet read
  int quitsToDeliver = 0;
  bool displayLost = false;  // from now on every key is ALT-Z: nobody can type any more
  uint64_t lastPresentMs = 0;
  int sentCursorX = -1, sentCursorY = -1, sentTop = -1, sentBottom = -1;

  bool Open() override;
  void Close() override;
  bool KeyWaiting() override;
  uint16_t ReadKey() override;
  void Present(bool force) override;
  void WaitForEvent(int ms) override;
  void Bell() override { Tone(kBellHz, kBellMs); }
  void Tone(int hz, int ms) override {
    if (open && !displayLost) win.Push(kTone, std::clamp(hz, 0, 0x7FFF) << 16 | std::clamp(ms, 0, 0xFFFF));
  }

  void TakeNews();
  bool Ready() const { return displayLost || quitsToDeliver > 0 || !keys.empty() || PasteKeyReady(); }
  void EndThread();
};

Sdl* theWindow = nullptr;

std::unique_ptr<RasterView> MakePictureView() {
  if (!theWindow || !theWindow->open || theWindow->displayLost) return nullptr;
  return std::make_unique<PictureView>(theWindow->win);
}

bool Sdl::Open() {
  if (open) return true;
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!(x && *x) && !(wl && *wl) && !(driver && *driver)) {
    std::fputs("zanto: --display=sdl tarvitsee n\xC3\xA4yt\xC3\xB6n, mutta DISPLAY ja WAYLAND_DISPLAY "
               "puuttuvat\n", stderr);
    return false;
  }
  if (!(driver && *driver)) SDL_SetHint(SDL_HINT_VIDEODRIVER, wl && *wl ? "wayland,x11" : "x11");
  // The window's surface in plain memory, shared with the X server: no GL stack and its
  // threads for what is a copy of rows.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A window of a terminal program: the compositor may not be turned off for it.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (inputFd < 0) {
    std::fprintf(stderr, "zanto: %s\n", std::strerror(errno));
    return false;
  }
  thread = std::thread([this] { win.Run(); });
  {
    std::unique_lock<std::mutex> hold(shared.lock);
    shared.started.wait(hold, [this] { return shared.startState != 0; });
  }
  if (shared.startState < 0) {
    EndThread();
    std::fprintf(stderr, "zanto: ikkunaa ei voi avata: %s\n", shared.startError.c_str());
    return false;
  }
  waitSet = epoll_create1(EPOLL_CLOEXEC);
  for (int fd : {WakeFd(), inputFd}) {
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = fd;
    epoll_ctl(waitSet, EPOLL_CTL_ADD, fd, &e);
  }
  open = true;
  theWindow = this;
  UseFrontendWindow(MakePictureView);
  static bool registered = false;
  if (!registered) {
    registered = true;
    // The window's thread must be gone before the program's statics are.
    std::atexit([] {
      if (theWindow) theWindow->Close();
    });
  }
  Present(true);
  return true;
}

void Sdl::Close() {
  // An exit() on the window's thread (Xlib's own handler, when SDL's Xlib could not be
  // reached) comes here through atexit: that thread cannot wait for itself.
  if (!open || std::this_thread::get_id() == thread.get_id()) return;
  open = false;
  if (!shared.displayLost) win.Push(kStop);
  EndThread();
  if (waitSet >= 0) close(waitSet);
  waitSet = -1;
}

// A thread that met the display's loss is held in Xlib for good: it is let go, not waited for.
void Sdl::EndThread() {
  std::unique_lock<std::mutex> hold(shared.lock);
  shared.ended.wait(hold, [this] { return shared.finished || shared.displayLost; });
  hold.unlock();
  if (shared.finished) thread.join();
  else thread.detach();
}

void Sdl::TakeNews() {
  uint64_t v;
  ssize_t r = read(inputFd, &v, sizeof v);
  (void)r;
  std::string pasted;
  {
    std::lock_guard<std::mutex> hold(shared.lock);
    keys.insert(keys.end(), shared.keys.begin(), shared.keys.end());
    shared.keys.clear();
    pasted.swap(shared.pasted);
    quitsToDeliver += shared.closes;
    shared.closes = 0;
  }
  if (shared.displayLost && !displayLost) {
    displayLost = true;
    std::fputs("zanto: yhteys n\xC3\xA4ytt\xC3\xB6\xC3\xB6n katkesi; ZANTO lopetetaan\n", stderr);
  }
  if (!pasted.empty()) PasteText(pasted);
}

bool Sdl::KeyWaiting() {
  if (!open) return false;
  Present(false);
  TakeNews();
  return Ready();
}

uint16_t Sdl::ReadKey() {
  while (!KeyWaiting()) WaitForEvent(1000);
  uint16_t key;
  if (displayLost) {
    key = kKeyAltZ;
  } else if (quitsToDeliver > 0) {
    // Closing the window ends the program as ALT-Z does, its state written.
    --quitsToDeliver;
    key = kKeyAltZ;
  } else if (!keys.empty()) {
    key = keys.front();
    keys.pop_front();
  } else {
    return TakePasteKey();
  }
  PasteSeesTypedKey(key);
  return key;
}

void Sdl::Present(bool force) {
  if (!open || displayLost) return;
  bool cellsChanged = videoMemory.dirtyEnd > videoMemory.dirtyStart;
  bool cursorChanged = videoMemory.cursorX != sentCursorX || videoMemory.cursorY != sentCursorY ||
                       videoMemory.cursorTop != sentTop || videoMemory.cursorBottom != sentBottom;
  if (!cellsChanged && !cursorChanged) return;
  uint64_t now = NowMs();
  if (!force && now - lastPresentMs < kPresentIntervalMs) return;
  lastPresentMs = now;
  {
    std::lock_guard<std::mutex> hold(shared.lock);
    if (cellsChanged) {
      int start = std::clamp(videoMemory.dirtyStart, 0, kScreenCells);
      int end = std::clamp(videoMemory.dirtyEnd, start, kScreenCells);
      std::memcpy(shared.cells + start, videoMemory.cells + start, size_t(end - start) * 2);
    }
    shared.cursorX = sentCursorX = videoMemory.cursorX;
    shared.cursorY = sentCursorY = videoMemory.cursorY;
    shared.cursorTop = sentTop = videoMemory.cursorTop;
    shared.cursorBottom = sentBottom = videoMemory.cursorBottom;
  }
  videoMemory.dirtyStart = videoMemory.dirtyEnd = 0;
  if (!win.repaintPending.exchange(true)) win.Push(kRepaint);
}

void Sdl::WaitForEvent(int ms) {
  if (!open) return;
  Present(true);
  TakeNews();
  if (Ready()) return;
  epoll_event events[2];
  int ready = epoll_wait(waitSet, events, 2, ms);
  for (int i = 0; i < ready; ++i)
    if (events[i].data.fd == WakeFd()) DrainWake();
  TakeNews();
}

}  // namespace

Frontend* SdlFrontend() {
  static Sdl sdl;
  return &sdl;
}

#endif
