/*
 * Runs one SDL window as a loop on its own thread: take the queued requests, blink, handle the
 * pending events, then sleep until a descriptor, an event or the next blink. Requests come in
 * through Push, and user input goes back through WindowShared, followed by a wake-up on inputFd.
 * Text is painted from a private copy of the cells into a software frame, then blitted to the
 * window surface; the raster picture takes a similar path through its own frame. The shared lock
 * is held for short copies only and never across an SDL call that could reach the display.
 */
#include "platform/sdl/window_thread.h"

#ifdef ZANTO_HAVE_SDL

#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/graphics/raster_fit.h"
#include "platform/graphics/view.h"
#include "platform/sdl/cell_font.h"
#include "platform/sdl/screen_picture.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/selection.h"
#include "platform/sdl/speaker_tone.h"
#include "platform/sdl/x11_display.h"

// Non-blocking, so neither a wake-up nor the read that clears it can stall a thread. A descriptor
// that could not be made stays -1, which the destructor skips.
WindowShared::WindowShared()
    : inputFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      requestFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WindowShared::~WindowShared() {
  for (int fd : {inputFd, requestFd})
    if (fd >= 0) close(fd);
}

// The request is queued before the wake-up, so the woken thread finds it. Several wake-ups may
// merge into one, which loses nothing, as TakeRequests empties the whole queue.
void WindowShared::Push(WindowRequest r, int value) {
  {
    std::lock_guard<std::mutex> hold(lock);
    requests.emplace_back(r, value);
  }
  if (xFd >= 0) {
    uint64_t one = 1;
    ssize_t n = write(requestFd, &one, sizeof one);
    (void)n;
  } else {
    // Dispatch ignores this event type; the event serves only to end SDL's wait, after which the
    // loop takes the requests.
    SDL_Event e{};
    e.type = requestEvent;
    SDL_PushEvent(&e);
  }
}

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The VGA's blink rates: the cursor every 16 frames, blinking characters every 32.
constexpr int kCursorBlinkMs = 229;
constexpr int kTextBlinkMs = 457;
constexpr int kTextWidth = kScreenCols * kCellBaseWidth;
constexpr int kTextHeight = kScreenRows * kCellBaseHeight;

// The largest whole scale at which a w x h picture fits into out x out.
int FitScale(int outW, int outH, int w, int h) { return std::max(1, std::min(outW / w, outH / h)); }

// The window's thread: everything it owns, SDL's objects among them.
struct Window {
  WindowShared& shared;
  explicit Window(WindowShared& s) : shared(s) {}

  SDL_Window* window = nullptr;
  // The cells and the picture are drawn here at the window's own size and go to the window
  // surface as they are: only the rows that changed travel to the X server.
  SDL_Surface* text = nullptr;     // wraps frame
  SDL_Surface* picture = nullptr;  // wraps pictureFrame, graphics mode
  int pictureW = 0, pictureH = 0;
  CellFont font;
  int scale = 0;
  // The surfaces point into these two vectors and own no pixels, so a surface is freed before its
  // vector is reassigned and made anew afterwards.
  std::vector<uint32_t> frame;
  std::vector<uint32_t> pictureFrame;
  uint16_t cells[kScreenCells] = {};
  int cursorX = 1, cursorY = 1, cursorScanTop = 12, cursorScanBottom = 13;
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
  MouseSelection selection;  // in text mode
  SpeakerTone speaker;
  // ALT with keypad digits: the code so far, -1 when none is being typed.
  int altCode = -1;
  // Set when a key press was already used, so that the SDL_TEXTINPUT it brings is dropped.
  bool skipText = false;

  // Ends the main thread's wait for the start: 1 for an open window, -1 with the reason.
  void Answer(int state, const std::string& error = {}) {
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.startState = state;
    shared.startError = error;
    shared.started.notify_all();
  }

  void Tell() {
    uint64_t one = 1;
    ssize_t r = write(shared.inputFd, &one, sizeof one);
    (void)r;
  }

  // Typing takes the selection's highlight away; in graphics mode PaintText returns at once.
  void AddKey(uint16_t key) {
    {
      std::lock_guard<std::mutex> hold(shared.lock);
      shared.keys.push_back(key);
    }
    if (selection.Hide()) PaintText();
    Tell();
  }

  void AddPaste(const std::string& clipboard) {
    if (!clipboard.empty()) {
      std::lock_guard<std::mutex> hold(shared.lock);
      shared.pasted += clipboard;
    }
    Tell();
  }

  // May stop halfway with the reason in error. Serve then calls Close, whose null checks cope with
  // whatever was made so far.
  bool Open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = SDL_GetError();
      return false;
    }
    shared.requestEvent = SDL_RegisterEvents(1);
    SDL_Rect bounds{0, 0, 0, 0};
    int s = 1;
    if (SDL_GetDisplayUsableBounds(0, &bounds) == 0)
      s = FitScale(bounds.w * 9 / 10, bounds.h * 9 / 10, kTextWidth, kTextHeight);
    window = SDL_CreateWindow("ZANTO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              kTextWidth * s, kTextHeight * s, SDL_WINDOW_RESIZABLE);
    // SDL_RegisterEvents gives uint32_t(-1) when no event number is left; without one, Push could
    // not wake SDL's wait.
    if (!window || shared.requestEvent == uint32_t(-1)) {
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

  void Close() {
    speaker.Close();
    if (picture) SDL_FreeSurface(picture);
    if (text) SDL_FreeSurface(text);
    if (window) SDL_DestroyWindow(window);
    picture = text = nullptr, window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // SDL as a whole is shut down only when no other subsystem is still in use.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }

  void OutputSize(int& w, int& h) {
    SDL_Surface* out = SDL_GetWindowSurface(window);
    if (out)
      w = out->w, h = out->h;
    else
      SDL_GetWindowSize(window, &w, &h);
  }

  // The cells are drawn at the largest whole scale that fits the window, from glyphs made
  // for that size: sharp at every size, never stretched.
  bool Rescale(std::string& error) {
    int w, h;
    OutputSize(w, h);
    int s = FitScale(w, h, kTextWidth, kTextHeight);
    // Most steps of a resize keep the same whole scale, and then font, frame and painted cells
    // stay valid. A missing surface forces another try even at the same scale.
    if (s == scale && text) return true;
    // Loaded into a local first, so a failure leaves the old font, scale and surface working
    // together.
    CellFont made;
    if (!LoadCellFont(s, made, error)) return false;
    font = std::move(made);
    scale = s;
    if (text) SDL_FreeSurface(text);
    const int tw = kScreenCols * font.width, th = kScreenRows * font.height;
    frame.assign(size_t(tw) * th, kPcColours[0]);
    text = SDL_CreateRGBSurfaceWithFormatFrom(frame.data(), tw, th, 32, tw * 4,
                                              SDL_PIXELFORMAT_ARGB8888);
    if (!text) {
      error = SDL_GetError();
      return false;
    }
    // The new frame is blank, so every cell has to be painted again whatever it showed before.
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
    // Points in the margin or outside the window clamp to the nearest edge cell, so a drag may
    // leave the text and still select up to its border.
    int col = std::clamp((x - a.x) / std::max(1, font.width), 0, kScreenCols - 1);
    int row = std::clamp((y - a.y) / std::max(1, font.height), 0, kScreenRows - 1);
    return row * kScreenCols + col;
  }

  void RasterAt(int x, int y, int& rx, int& ry) {
    SDL_Rect a = PictureArea();
    // Scales window pixels to raster pixels: the middle of the picture gives kRasterWidth / 2 at
    // any window size. The product is taken in 64 bits so it cannot overflow.
    rx = std::clamp(int(int64_t(x - a.x) * kRasterWidth / std::max(1, a.w)), 0, kRasterWidth - 1);
    ry = std::clamp(int(int64_t(y - a.y) * kRasterHeight / std::max(1, a.h)), 0, kRasterHeight - 1);
  }

  bool AnyBlinking() const {
    // Bit 15 of a cell is the blink bit of its attribute byte.
    for (uint16_t c : cells)
      if (c & 0x8000) return true;
    return false;
  }

  // Copies the screen in one hold of the lock, so painting can then take its time without stopping
  // the main thread.
  void TakeScreen() {
    std::lock_guard<std::mutex> hold(shared.lock);
    std::memcpy(cells, shared.cells, sizeof cells);
    cursorX = shared.cursorX, cursorY = shared.cursorY;
    cursorScanTop = shared.cursorScanTop, cursorScanBottom = shared.cursorScanBottom;
  }

  // Repaints only cells whose character, attribute or look (blink phase, selection, cursor)
  // differs from what drawn records, then sends the band of rows they span. In graphics mode
  // nothing is painted, and the differences stay until text returns.
  void PaintText() {
    if (graphics) return;
    const int stride = kScreenCols * font.width;
    int from = 0, to = 0;
    bool cursorShown =
        cursorOn && CursorRows(cursorScanTop, cursorScanBottom, font.height, from, to);
    int cursorCell = (std::clamp(cursorY, 1, kScreenRows) - 1) * kScreenCols +
                     std::clamp(cursorX, 1, kScreenCols) - 1;
    // These starting values mean that no row changed; lastRow still at -1 below ends the work
    // before anything is sent.
    int firstRow = kScreenRows, lastRow = -1;
    for (int i = 0; i < kScreenCells; ++i) {
      CellLook look;
      look.blinkHidden = blinkHidden && (cells[i] & 0x8000);
      look.inverse = selection.Covers(i);
      if (cursorShown && i == cursorCell) look.cursorFrom = from, look.cursorTo = to;
      Drawn& d = drawn[i];
      if (d.valid && d.cell == cells[i] && d.look == look) continue;
      PaintCell(font, cells[i], look, frame.data(), stride, (i % kScreenCols) * font.width,
                (i / kScreenCols) * font.height);
      d = Drawn{cells[i], look, true};
      firstRow = std::min(firstRow, i / kScreenCols);
      lastRow = std::max(lastRow, i / kScreenCols);
    }
    SDL_Surface* out = SDL_GetWindowSurface(window);
    if (lastRow < 0 || !out) return;
    // One band of full-width rows from the first change to the last: changes in rows 3 and 7 with
    // a font 16 high give y 48 and height 80, the rows between included.
    SDL_Rect rows{0, firstRow * font.height, stride, (lastRow - firstRow + 1) * font.height};
    SDL_Rect a = TextArea();
    SDL_Rect dst{a.x, a.y + rows.y, rows.w, rows.h};
    // The blit cuts dst down to the part inside the surface, and that clipped rectangle is what
    // the update then sends.
    SDL_BlitSurface(text, &rows, out, &dst);
    SDL_UpdateWindowSurfaceRects(window, &dst, 1);
  }

  void PaintPicture() {
    if (!graphics) return;
    SDL_Rect a = PictureArea();
    // A picture area narrower than the raster gets a frame of its own size, filled by
    // ShrinkRaster. Otherwise the frame keeps the raster's size and Show enlarges it.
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
      // The dirty mark is taken in the same hold that reads the pixels, so the two belong
      // together. The lock is let go before Show, which needs only the private frame.
      std::lock_guard<std::mutex> hold(RasterLock());
      Raster& r = TheRaster();
      r.TakeDirty();
      ShrinkRaster(r, tw, th, kPcColours[15], kPcColours[0], pictureFrame.data());
    }
    Show();
  }

  // The whole window anew: after a resize, an expose, a change of mode, a new picture.
  void Show() {
    // Asked for each time rather than kept, since SDL replaces the window surface after a resize.
    SDL_Surface* out = SDL_GetWindowSurface(window);
    if (!out) return;
    // Clears the margins too, where an older size or the other mode may have left pixels.
    SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 0, 0, 0));
    if (graphics && picture) {
      SDL_Rect a = PictureArea();
      if (a.w == picture->w)
        SDL_BlitSurface(picture, nullptr, out, &a);
      else
        SDL_BlitScaled(picture, nullptr, out, &a);
    } else if (!graphics && text) {
      SDL_Rect a = TextArea();
      SDL_BlitSurface(text, nullptr, out, &a);
    }
    SDL_UpdateWindowSurface(window);
  }

  void Repaint() {
    if (graphics)
      PaintPicture();
    else
      PaintText();
  }

  void Mouse(int x, int y, int buttons) {
    {
      std::lock_guard<std::mutex> hold(shared.lock);
      // Must come before mouseButtons is overwritten: only newly pressed bits are added, so with 1
      // held and 3 now down it adds 2. A click that is over before the main thread looks still
      // leaves its bit here.
      shared.pressedSinceRead |= buttons & ~shared.mouseButtons;
      shared.mouseX = x, shared.mouseY = y, shared.mouseButtons = buttons;
    }
    Tell();
  }

  void Key(const SDL_KeyboardEvent& e) {
    const SDL_Keysym& k = e.keysym;
    KeyModifiers m = ModifiersOf(k.mod);
    // Cleared at each key press, so a mark whose text never came cannot swallow the next key's
    // text.
    skipText = false;
    if ((k.sym == SDLK_INSERT && m.shift && !m.ctrl && !m.alt) ||
        (k.sym == SDLK_v && m.ctrl && m.shift)) {
      AddPaste(ClipboardText());
      skipText = true;
      return;
    }
    if (m.alt && KeypadDigit(k.sym) >= 0) {
      // Digits build up in decimal and the last three count: 1, 3, 2 gives 1, 13, 132, and a
      // further 4 gives 324.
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
    // Releasing ALT ends the code. Only its low byte is sent, so 300 arrives as 44; -1 tells a
    // plain ALT from a typed 0.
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
    // One text event may carry several characters, each queued as its own key.
    for (uint16_t key : TextInputKeys(utf8)) AddKey(key);
  }

  void Button(const SDL_MouseButtonEvent& e, bool down) {
    if (graphics) {
      int bit = e.button == SDL_BUTTON_LEFT     ? 1
                : e.button == SDL_BUTTON_RIGHT  ? 2
                : e.button == SDL_BUTTON_MIDDLE ? 4
                                                : 0;
      int rx, ry, buttons;
      RasterAt(e.x, e.y, rx, ry);
      {
        // The lock is released before Mouse, which takes it itself; a std::mutex must not be
        // locked twice by one thread.
        std::lock_guard<std::mutex> hold(shared.lock);
        buttons = down ? (shared.mouseButtons | bit) : (shared.mouseButtons & ~bit);
      }
      Mouse(rx, ry, buttons);
      return;
    }
    if (e.button == SDL_BUTTON_MIDDLE && down) return AddPaste(PrimarySelectionText());
    if (e.button != SDL_BUTTON_LEFT) return;
    if (down) {
      if (selection.Press(CellAt(e.x, e.y))) PaintText();
    } else if (selection.Release()) {
      // Both clipboards get the text from this thread's copy of the cells, which is what the
      // window was painted from.
      CopyToClipboards(SelectionText(cells, selection.anchor, selection.end));
    }
  }

  void Motion(const SDL_MouseMotionEvent& e) {
    if (graphics) {
      int rx, ry;
      RasterAt(e.x, e.y, rx, ry);
      // Taken from the state SDL sends with the motion, not from earlier presses, so a release
      // that was missed is put right by the next move.
      int b = (e.state & SDL_BUTTON_LMASK ? 1 : 0) | (e.state & SDL_BUTTON_RMASK ? 2 : 0) |
              (e.state & SDL_BUTTON_MMASK ? 4 : 0);
      Mouse(rx, ry, b);
      return;
    }
    if (selection.DragTo(CellAt(e.x, e.y))) PaintText();
  }

  void Warp() {
    int x, y;
    uint64_t asked;
    {
      std::lock_guard<std::mutex> hold(shared.lock);
      // The count is read along with the target and reported as done after the move. If it was 5
      // and a sixth warp is asked for meanwhile, warpsDone becomes 5 and the sixth is still open.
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

  // Only reports the wish to close; the window stays until the main thread pushes kStop.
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
    // A cursor whose top line lies below its bottom line is hidden and needs no timer.
    if (!graphics && cursorScanTop <= cursorScanBottom) next = std::min(next, nextCursorBlink);
    if (!graphics && AnyBlinking()) next = std::min(next, nextTextBlink);
    // With nothing to blink, -1 makes the wait last until an event or a request comes.
    if (next == Clock::time_point::max()) return -1;
    return int(std::max<int64_t>(0, std::chrono::duration_cast<milliseconds>(next - now).count()));
  }

  void Blink(Clock::time_point now) {
    bool changed = false;
    if (now >= nextCursorBlink) {
      cursorOn = !cursorOn;
      // Counted from now, not from the missed deadline, so a long sleep causes one change and no
      // burst of catching up.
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
      // HoldThread pauses for good after this returns, so the lock must be free by then or the
      // main thread would block on it. For the same reason SDL calls stay outside shared.lock: a
      // loss met there would lock it twice.
      std::lock_guard<std::mutex> hold(shared.lock);
      shared.displayLost = true;
      // A loss before the start was answered counts as a failed start, so startState does not stay
      // at 0.
      if (shared.startState == 0)
        shared.startState = -1, shared.startError = "yhteys n\xC3\xA4ytt\xC3\xB6\xC3\xB6n katkesi";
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
    // Set after Serve, which has closed the window on either way out.
    shared.finished = true;
    shared.ended.notify_all();
  }

  void Serve() {
    std::string error;
    if (!Open(error)) {
      // Closed before the answer, so SDL is already released when the main thread learns of the
      // failure.
      Close();
      Answer(-1, error);
      return;
    }
    // The loss handler is a plain function without arguments and finds the window through this
    // pointer, so it is set before the handler goes in.
    lossWatcher = this;
    if (shared.requestFd >= 0 && CatchX11Loss([] {
          if (lossWatcher) lossWatcher->DisplayLost();
        }))
      shared.xFd = X11ConnectionFd(window);
    // xFd must be settled by now: from this answer on the main thread may call Push, which picks
    // its wake-up by it. Where it stayed -1, both sides use SDL events.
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
      // The time is read afresh, as handling the events may have used up part of the blink
      // interval.
      Wait(MsToNextBlink(Clock::now()), error);
    }
  }

  void Wait(int ms, std::string& error) {
    if (shared.xFd < 0) {
      SDL_Event e;
      // Handles the one event that ended the wait; the loop polls for the rest.
      if (ms < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, ms)) Dispatch(e, error);
      return;
    }
    pollfd fds[2] = {{shared.xFd, POLLIN, 0}, {shared.requestFd, POLLIN, 0}};
    // Reading resets the request counter, or the next poll would return at once. Data on the X
    // connection is left for SDL_PollEvent, and an interrupted poll merely costs one turn of the
    // loop.
    if (poll(fds, 2, ms) > 0 && fds[1].revents) {
      uint64_t v;
      ssize_t n = read(shared.requestFd, &v, sizeof v);
      (void)n;
    }
  }

  // false: the window is closed and the thread ends.
  bool TakeRequests() {
    std::deque<std::pair<WindowRequest, int>> todo;
    {
      std::lock_guard<std::mutex> hold(shared.lock);
      // Swapped out so that the work runs unlocked: painting is slow, and Warp takes the lock
      // itself. Requests pushed meanwhile wait for the next turn, which their wake-up brings on.
      todo.swap(shared.requests);
    }
    for (auto [request, value] : todo) {
      switch (request) {
        case kRepaint:
          // Cleared before the screen is copied: a change made after the copy can then ask for a
          // new repaint. Cleared afterwards, it could wipe out that request.
          shared.repaintPending = false;
          TakeScreen();
          // A moved cursor shows at once, as the PC's does.
          cursorOn = true;
          nextCursorBlink = Clock::now() + milliseconds(kCursorBlinkMs);
          PaintText();
          break;
        case kGraphicsOn:
          graphics = true;
          // Cell selection belongs to text mode; an old one must not reappear when text returns.
          selection = {};
          PaintPicture();
          break;
        case kGraphicsOff:
          graphics = false;
          PaintText();
          // PaintText sends only rows with changed cells; Show brings back the others, which the
          // picture had covered.
          Show();
          break;
        case kGraphicsChanged:
          // Cleared before the raster is read, for the same reason as repaintPending.
          shared.graphicsPending = false;
          PaintPicture();
          break;
        case kWarp: Warp(); break;
        // Unpacks the two halves: 896 << 16 | 150 gives 896 Hz for 150 ms.
        case kTone: speaker.Play(window, value >> 16, value & 0xFFFF); break;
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
            // A failed font load is only reported: the window goes on with the font it has.
            if (!Rescale(error)) std::fprintf(stderr, "zanto: %s\n", error.c_str());
            Repaint();
            Show();
            break;
          // The surface still holds the last picture, so it is sent again without painting.
          case SDL_WINDOWEVENT_EXPOSED: SDL_UpdateWindowSurface(window); break;
          case SDL_WINDOWEVENT_ENTER:
          case SDL_WINDOWEVENT_LEAVE: {
            std::lock_guard<std::mutex> hold(shared.lock);
            shared.pointerInside = e.window.event == SDL_WINDOWEVENT_ENTER;
            break;
          }
          // SDL may follow the close of the last window with SDL_QUIT, so one click can raise
          // closes by two.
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

}  // namespace

// The Window lives on this thread's stack, and shared must outlive the thread. After a lost
// display the stack is never unwound, so lossWatcher keeps pointing at a live object.
void RunWindowThread(WindowShared& shared) {
  Window window(shared);
  window.Run();
}

#endif
