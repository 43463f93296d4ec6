// The window view: an SDL window of its own that shows the raster, run by a thread of its
// own so that it repaints, resizes and takes keys and the mouse whatever the main loop is
// doing. The main thread only draws into the raster and tells the thread (an SDL user event,
// which SDL lets any thread push); the thread waits on SDL's event queue, so it costs
// nothing while nothing happens.
#include <memory>

#include "platform/graphics/view.h"

#ifndef ZANTO_HAVE_SDL

std::unique_ptr<RasterView> MakeWindowView() { return nullptr; }

#else

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <thread>
#include <vector>

#include "platform/keys.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/wake.h"

namespace {

constexpr uint32_t kInk = 0xFFFFFFFF, kPaper = 0xFF000000;
constexpr int kFrameMs = 15;  // the least time between two repaints while a picture streams

enum Request : int32_t { kRepaint = 1, kShow, kHide, kWarp, kStop };

struct WindowView : RasterView {
  std::thread thread;
  uint32_t requestEvent = 0;
  std::atomic<bool> repaintPending{false};

  std::mutex stateLock;  // keys, mouse and the start-up answer
  std::condition_variable started;
  int startState = 0;  // 0 starting, 1 running, -1 failed
  std::deque<uint16_t> keys;
  int mouseX = 0, mouseY = 0, mouseButtons = 0;
  int pressedSinceRead = 0;  // buttons pressed since the last ReadMouse, even if let go
  bool hasFocus = false;
  int warpX = 0, warpY = 0;
  uint64_t warpsAsked = 0, warpsDone = 0;
  std::condition_variable warped;

  ~WindowView() override;

  void Stop() {
    if (!thread.joinable()) return;
    Push(kStop);
    thread.join();
  }

  void Push(Request r) {
    SDL_Event e{};
    e.type = requestEvent;
    e.user.code = r;
    SDL_PushEvent(&e);
  }

  bool Start() {
    thread = std::thread([this] { Run(); });
    std::unique_lock<std::mutex> hold(stateLock);
    started.wait(hold, [this] { return startState != 0; });
    if (startState < 0) {
      hold.unlock();
      thread.join();
      return false;
    }
    return true;
  }

  bool Show() override {
    if (!thread.joinable() && !Start()) return false;
    Push(kShow);
    return true;
  }
  void Hide() override { Push(kHide); }

  void Changed() override {
    if (!repaintPending.exchange(true)) Push(kRepaint);
  }

  bool TakeKey(uint16_t& key) override {
    std::lock_guard<std::mutex> hold(stateLock);
    if (keys.empty()) return false;
    key = keys.front();
    keys.pop_front();
    return true;
  }

  bool HasMouse() override { return true; }
  void ReadMouse(int& x, int& y, int& buttons) override {
    std::lock_guard<std::mutex> hold(stateLock);
    x = mouseX, y = mouseY, buttons = mouseButtons | pressedSinceRead;
    pressedSinceRead = 0;
  }
  void WarpMouse(int x, int y) override {
    {
      std::lock_guard<std::mutex> hold(stateLock);
      // The pointer is moved only while it is in the window: never taken from another one.
      if (!hasFocus) return;
      mouseX = warpX = x, mouseY = warpY = y;
      ++warpsAsked;
    }
    Push(kWarp);
    // Until the server has it: a move of the user's that comes later must not be undone
    // by this warp arriving after it.
    std::unique_lock<std::mutex> hold(stateLock);
    warped.wait_for(hold, std::chrono::seconds(1), [this] { return warpsDone >= warpsAsked; });
  }

  void AddKey(uint16_t key) {
    {
      std::lock_guard<std::mutex> hold(stateLock);
      keys.push_back(key);
    }
    WakeMain();
  }

  // --- the window's own thread ---
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  std::vector<uint32_t> frame = std::vector<uint32_t>(size_t(kRasterWidth) * kRasterHeight);

  void Answer(int state) {
    std::lock_guard<std::mutex> hold(stateLock);
    startState = state;
    started.notify_all();
  }

  bool Open() {
    // Only a display server will do: SDL's off-screen drivers would "open" a window nobody
    // sees. A driver the user named in SDL_VIDEODRIVER is left as it is.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland && *wayland ? "wayland,x11" : "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    requestEvent = SDL_RegisterEvents(1);
    window =
        SDL_CreateWindow("ZANTO", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kRasterWidth,
                         kRasterHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window || requestEvent == uint32_t(-1)) return false;
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) return false;
    SDL_RenderSetLogicalSize(renderer, kRasterWidth, kRasterHeight);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                kRasterWidth, kRasterHeight);
    if (!texture) return false;
    SDL_StartTextInput();
    return true;
  }

  void Close() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr, renderer = nullptr, window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last user of SDL gives back what SDL keeps beyond its subsystems (hints, D-Bus).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }

  // Only what changed since the last repaint goes into the texture: a picture that streams
  // in costs its new lines, not the whole raster, each frame.
  void Repaint() {
    repaintPending = false;
    PixelRect d;
    {
      std::lock_guard<std::mutex> hold(RasterLock());
      Raster& r = TheRaster();
      d = r.TakeDirty();
      for (int y = d.y1; y <= d.y2; ++y)
        for (int x = d.x1; x <= d.x2; ++x)
          frame[size_t(y) * kRasterWidth + x] = r.pixels[y][x] ? kInk : kPaper;
    }
    if (!d.empty()) {
      SDL_Rect area{d.x1, d.y1, d.x2 - d.x1 + 1, d.y2 - d.y1 + 1};
      SDL_UpdateTexture(texture, &area, &frame[size_t(d.y1) * kRasterWidth + d.x1],
                        kRasterWidth * 4);
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }

  void Mouse(int x, int y, int buttons) {
    {
      std::lock_guard<std::mutex> hold(stateLock);
      pressedSinceRead |= buttons & ~mouseButtons;
      mouseX = x, mouseY = y, mouseButtons = buttons;
    }
    WakeMain();
  }

  static int ButtonBits(uint32_t state) {
    return (state & SDL_BUTTON_LMASK ? 1 : 0) | (state & SDL_BUTTON_RMASK ? 2 : 0) |
           (state & SDL_BUTTON_MMASK ? 4 : 0);
  }

  void Run() {
    if (!Open()) {
      Close();
      Answer(-1);
      return;
    }
    Answer(1);
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastPaint{};
    bool dirty = false, skipText = false;
    for (;;) {
      SDL_Event e;
      int wait = -1;
      if (dirty) {
        auto since =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastPaint);
        wait = std::max<int>(0, kFrameMs - int(since.count()));
      }
      bool got = wait < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, wait);
      if (!got) {
        if (dirty) {
          Repaint();
          lastPaint = Clock::now();
          dirty = false;
        }
        continue;
      }
      if (e.type == requestEvent) {
        switch (e.user.code) {
          case kRepaint: dirty = true; break;
          case kShow:
            SDL_ShowWindow(window);
            SDL_RaiseWindow(window);
            dirty = true;
            break;
          case kHide: SDL_HideWindow(window); break;
          case kWarp: {
            int x, y;
            uint64_t asked;
            {
              std::lock_guard<std::mutex> hold(stateLock);
              x = warpX, y = warpY, asked = warpsAsked;
            }
            int wx, wy;  // the raster is scaled and letter-boxed in the window
            SDL_RenderLogicalToWindow(renderer, float(x), float(y), &wx, &wy);
            SDL_WarpMouseInWindow(window, wx, wy);
            {
              std::lock_guard<std::mutex> hold(stateLock);
              warpsDone = asked;
            }
            warped.notify_all();
            break;
          }
          case kStop: Close(); return;
        }
        continue;
      }
      switch (e.type) {
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
              e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            dirty = true;
          if (e.window.event == SDL_WINDOWEVENT_ENTER || e.window.event == SDL_WINDOWEVENT_LEAVE) {
            std::lock_guard<std::mutex> hold(stateLock);
            hasFocus = e.window.event == SDL_WINDOWEVENT_ENTER;
          }
          // Closing the window is leaving graphics mode, as ALT-I.
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) AddKey(AltLetterKey('I'));
          break;
        case SDL_QUIT: AddKey(AltLetterKey('I')); break;
        case SDL_KEYDOWN:
          // The same words as the keys of the text window.
          if (uint16_t k = BiosKeyOf(e.key.keysym.sym, ModifiersOf(e.key.keysym.mod))) {
            AddKey(k);
            // X11 also gives the characters of ALT and keypad keys as text: not typed twice.
            skipText = true;
          } else {
            skipText = false;
          }
          break;
        case SDL_TEXTINPUT:
          if (skipText) {
            skipText = false;
            break;
          }
          for (uint16_t key : TextInputKeys(e.text.text)) AddKey(key);
          break;
        case SDL_MOUSEMOTION: Mouse(e.motion.x, e.motion.y, ButtonBits(e.motion.state)); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          // From the event, not from SDL's present state: a whole click may be queued.
          int bit = e.button.button == SDL_BUTTON_LEFT     ? 1
                    : e.button.button == SDL_BUTTON_RIGHT  ? 2
                    : e.button.button == SDL_BUTTON_MIDDLE ? 4
                                                           : 0;
          int buttons;
          {
            std::lock_guard<std::mutex> hold(stateLock);
            buttons = e.type == SDL_MOUSEBUTTONDOWN ? (mouseButtons | bit) : (mouseButtons & ~bit);
          }
          Mouse(e.button.x, e.button.y, buttons);
          break;
        }
        default: break;
      }
    }
  }
};

// The thread must be gone before the program's statics are.
WindowView* running = nullptr;
void StopAtExit() {
  if (running) running->Stop();
}

WindowView::~WindowView() {
  Stop();
  if (running == this) running = nullptr;
}

}  // namespace

std::unique_ptr<RasterView> MakeWindowView() {
  auto v = std::make_unique<WindowView>();
  static bool registered = false;
  if (!registered) {
    std::atexit(StopAtExit);
    registered = true;
  }
  running = v.get();
  return v;
}

#endif
