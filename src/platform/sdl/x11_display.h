// What the window's thread needs to know of the X server beneath SDL: the connection to
// wait on, and the moment the server goes away. Xlib ends the process when its connection
// breaks; here the thread that noticed is held instead and the program is told, so it can
// shut down as it always does, its state file written.
#pragma once

#ifdef ZANTO_HAVE_SDL
#include <SDL.h>

// The file descriptor of the X connection the window lives on; -1 when the window is on
// another video driver (Wayland, ...).
int X11ConnectionFd(SDL_Window* window);
// From now on a broken X connection calls lost() on the thread that met it (the only one
// that speaks X) and then holds that thread for good: Xlib's I/O error handler must not
// return. false when the Xlib that SDL loaded cannot be reached.
bool CatchX11Loss(void (*lost)());
#endif
