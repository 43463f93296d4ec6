#include "platform/sdl/x11_display.h"

#ifdef ZANTO_HAVE_SDL
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

namespace {

void (*onLost)() = nullptr;

int HoldThread(Display*) {
  if (onLost) onLost();
  // Returning would let Xlib exit() with the main thread in the middle of its work.
  for (;;) pause();
}

}  // namespace

int X11ConnectionFd(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  return ConnectionNumber(info.info.x11.display);
}

bool CatchX11Loss(void (*lost)()) {
  // SDL opens Xlib itself; the handler must go into that copy of it.
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib) return false;
  using Handler = int (*)(Display*);
  auto setHandler = reinterpret_cast<Handler (*)(Handler)>(dlsym(xlib, "XSetIOErrorHandler"));
  dlclose(xlib);  // still loaded: SDL holds it
  if (!setHandler) return false;
  onLost = lost;
  setHandler(HoldThread);
  return true;
}
#endif
