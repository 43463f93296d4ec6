// The main thread's side of the window: the frontend that hands the window's thread the
// screen and the requests, takes its keys, pastes and closes, and waits on its news beside
// the line's.
#include "platform/sdl/sdl_frontend.h"

#ifdef ZANTO_HAVE_SDL

#include <SDL.h>
#include <signal.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/frontend.h"
#include "platform/graphics/view.h"
#include "platform/keys.h"
#include "platform/paste.h"
#include "platform/sdl/speaker_tone.h"
#include "platform/sdl/window_thread.h"
#include "platform/video_memory.h"
#include "platform/wake.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPresentIntervalMs = 15;

// The graphics library's view of this window: the picture takes the window's place while
// graphics mode shows; the window's keys reach the program through the frontend anyway.
struct PictureView : RasterView {
  WindowShared& w;
  explicit PictureView(WindowShared& shared) : w(shared) {}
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
    std::lock_guard<std::mutex> hold(w.lock);
    x = w.mouseX, y = w.mouseY;
    buttons = w.mouseButtons | w.pressedSinceRead;
    w.pressedSinceRead = 0;
  }
  void WarpMouse(int x, int y) override {
    {
      std::lock_guard<std::mutex> hold(w.lock);
      // Only while the pointer is in the window: it is never taken from another one.
      if (!w.pointerInside) return;
      w.mouseX = w.warpX = x, w.mouseY = w.warpY = y;
      ++w.warpsAsked;
    }
    w.Push(kWarp);
    // Until the server has it, so a later move of the user's is not undone by it.
    std::unique_lock<std::mutex> hold(w.lock);
    w.warped.wait_for(hold, std::chrono::seconds(1),
                      [this] { return w.warpsDone >= w.warpsAsked || w.displayLost; });
  }
};

struct Sdl final : Frontend {
  WindowShared shared;
  std::thread thread;
  bool open = false;
  int waitSet = -1;
  std::deque<uint16_t> keys;  // taken from the window, not yet read
  int quitsToDeliver = 0;
  bool displayLost = false;  // from now on every key is ALT-Z: nobody can type any more
  Clock::time_point lastPresent;
  int sentCursorX = -1, sentCursorY = -1, sentTop = -1, sentBottom = -1;

  bool Open() override;
  void Close() override;
  bool KeyWaiting() override;
  uint16_t ReadKey() override;
  void Present(bool force) override;
  void WaitForEvent(int ms) override;
  void Bell() override { Tone(kBellHz, kBellMs); }
  void Tone(int hz, int ms) override {
    if (open && !displayLost)
      shared.Push(kTone, std::clamp(hz, 0, 0x7FFF) << 16 | std::clamp(ms, 0, 0xFFFF));
  }

  void TakeNews();
  bool Ready() const {
    return displayLost || quitsToDeliver > 0 || !keys.empty() || PasteKeyReady();
  }
  void EndThread();
};

Sdl* theWindow = nullptr;

// SDL turns SIGINT and SIGTERM into a quit, which ends the program as closing the window does;
// a hang-up (the session that started the program ending) is taken the same way, so that the
// state is written instead of the program being killed.
volatile sig_atomic_t hangups = 0;

void OnHangup(int) {
  hangups = 1;
  WakeMain();
}

void TakeHangupsAsQuits() {
  struct sigaction action {};
  action.sa_handler = OnHangup;
  sigemptyset(&action.sa_mask);
  sigaction(SIGHUP, &action, nullptr);
}

std::unique_ptr<RasterView> MakePictureView() {
  if (!theWindow || !theWindow->open || theWindow->displayLost) return nullptr;
  return std::make_unique<PictureView>(theWindow->shared);
}

bool Sdl::Open() {
  if (open) return true;
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!(x && *x) && !(wl && *wl) && !(driver && *driver)) {
    std::fputs(
        "zanto: --display=sdl tarvitsee n\xC3\xA4yt\xC3\xB6n, mutta DISPLAY ja WAYLAND_DISPLAY "
        "puuttuvat\n",
        stderr);
    return false;
  }
  if (!(driver && *driver)) SDL_SetHint(SDL_HINT_VIDEODRIVER, wl && *wl ? "wayland,x11" : "x11");
  // The window's surface in plain memory, shared with the X server: no GL stack and its
  // threads for what is a copy of rows.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A window of a terminal program: the compositor may not be turned off for it.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (shared.inputFd < 0) {
    std::fprintf(stderr, "zanto: %s\n", std::strerror(errno));
    return false;
  }
  thread = std::thread([this] { RunWindowThread(shared); });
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
  for (int fd : {WakeFd(), shared.inputFd}) {
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = fd;
    epoll_ctl(waitSet, EPOLL_CTL_ADD, fd, &e);
  }
  open = true;
  theWindow = this;
  TakeHangupsAsQuits();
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
  if (!shared.displayLost) shared.Push(kStop);
  EndThread();
  if (waitSet >= 0) close(waitSet);
  waitSet = -1;
}

// A thread that met the display's loss is held in Xlib for good: it is let go, not waited for.
void Sdl::EndThread() {
  std::unique_lock<std::mutex> hold(shared.lock);
  shared.ended.wait(hold, [this] { return shared.finished || shared.displayLost; });
  hold.unlock();
  if (shared.finished)
    thread.join();
  else
    thread.detach();
}

void Sdl::TakeNews() {
  uint64_t v;
  ssize_t r = read(shared.inputFd, &v, sizeof v);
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
  if (hangups) {
    hangups = 0;
    ++quitsToDeliver;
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
                       videoMemory.cursorScanTop != sentTop ||
                       videoMemory.cursorScanBottom != sentBottom;
  if (!cellsChanged && !cursorChanged) return;
  Clock::time_point now = Clock::now();
  if (!force && now - lastPresent < std::chrono::milliseconds(kPresentIntervalMs)) return;
  lastPresent = now;
  {
    std::lock_guard<std::mutex> hold(shared.lock);
    if (cellsChanged) {
      int start = std::clamp(videoMemory.dirtyStart, 0, kScreenCells);
      int end = std::clamp(videoMemory.dirtyEnd, start, kScreenCells);
      std::memcpy(shared.cells + start, videoMemory.cells + start, size_t(end - start) * 2);
    }
    shared.cursorX = sentCursorX = videoMemory.cursorX;
    shared.cursorY = sentCursorY = videoMemory.cursorY;
    shared.cursorScanTop = sentTop = videoMemory.cursorScanTop;
    shared.cursorScanBottom = sentBottom = videoMemory.cursorScanBottom;
  }
  videoMemory.dirtyStart = videoMemory.dirtyEnd = 0;
  if (!shared.repaintPending.exchange(true)) shared.Push(kRepaint);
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
