// The window's own thread, and what it shares with the main thread. The thread opens the
// window, draws the cells and the picture, blinks, follows resizes and takes the keyboard
// and the mouse; the main thread hands it the screen and requests and takes what the user
// did. On X the thread waits on the X connection and on a request descriptor, and the main
// thread never calls SDL: a server that goes away is met by this thread alone.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "platform/video_memory.h"

// What the main thread asks of the window, in order.
enum WindowRequest : int32_t {
  kRepaint = 1,  // the screen in WindowShared changed
  kGraphicsOn,   // the picture takes the text screen's place
  kGraphicsOff,
  kGraphicsChanged,  // the raster changed
  kWarp,             // the pointer to warpX, warpY
  kTone,             // value: hertz << 16 | milliseconds
  kStop,             // the window closes and the thread ends
};

// Everything under lock but the flags and descriptors, which are set before the start is
// answered.
struct WindowShared {
  std::mutex lock;
  // From the main thread: the screen to show.
  uint16_t cells[kScreenCells] = {};
  int cursorX = 1, cursorY = 1, cursorScanTop = 12, cursorScanBottom = 13;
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
  std::deque<std::pair<WindowRequest, int>> requests;
  // The window's end: its thread has returned, or the display went away under it and the
  // thread is held where it met the loss.
  bool finished = false;
  std::atomic<bool> displayLost{false};
  std::condition_variable ended;

  // Written by the window when the user did something; the main thread waits on it.
  int inputFd = -1;
  // How a request wakes the window's thread: requestFd while it waits on the X
  // connection (xFd), else an SDL user event.
  int xFd = -1;
  int requestFd = -1;
  uint32_t requestEvent = uint32_t(-1);
  // A repaint or a picture change asked for and not yet taken: asked once.
  std::atomic<bool> repaintPending{false}, graphicsPending{false};

  WindowShared();
  ~WindowShared();
  // Main thread.
  void Push(WindowRequest r, int value = 0);
};

// The window's thread: returns when the window is closed by kStop, or at once when it
// could not be opened (startState -1); stays held in Xlib for good when the display went
// away under it.
void RunWindowThread(WindowShared& shared);
