// The sdl frontend: the program in a window of its own, as the PC's screen looked. The
// window has a thread of its own that draws, resizes, blinks and takes the keyboard and
// the mouse; the main thread hands it videoMemory and takes its keys, as with any frontend.
#pragma once

struct Frontend;

Frontend* SdlFrontend();
