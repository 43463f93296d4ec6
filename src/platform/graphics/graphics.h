// The graphics library of the vector-graphics mode: one picture (the raster of raster.h)
// and the view that shows it, chosen when the display is opened:
//   window    an SDL window of its own beside the text terminal, when a display server is
//             there ($DISPLAY or $WAYLAND_DISPLAY); its keys and mouse feed the program;
//   terminal  the picture in Unicode braille cells over the 80 x 24 text area of the user's
//             terminal, when the tty frontend runs and no window can be had;
//   memory    the raster alone (headless runs, zanto-replay --png).
// $ZANTO_GRAPHICS=window|terminal|memory asks for one view (the open fails when it cannot be
// had); $ZANTO_GRAPHICS=none makes every open fail.
// Pixel coordinates: x 0..GraphicsMaxX() to the right, y 0..GraphicsMaxY() downwards.
// All of it runs on the main thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/pstr.h"
#include "platform/graphics/raster.h"

enum class GraphicsView : uint8_t { none, memory, window, terminal };

// Opens the display with detection of the view and clears the picture. false: no view.
bool GraphicsOpen();
// Graphics mode again after GraphicsLeave, in the view chosen by the open; clears.
void GraphicsReenter();
// Back to text mode: the window is hidden, the terminal shows its text again.
void GraphicsLeave();
// The display is in graphics mode now.
bool GraphicsShowing();
GraphicsView GraphicsViewInUse();

int GraphicsMaxX();
int GraphicsMaxY();
void GraphicsMoveTo(int x, int y);
void GraphicsLineTo(int x, int y);  // and the current point moves there
// Text at the current point, left and bottom justified: the cells' bottom row is the
// current point's row. The current point stays where it is.
void GraphicsOutText(const ShortStr& text);
int GraphicsTextWidth(const ShortStr& text);
int GraphicsTextHeight(const ShortStr& text);

// Pixel rectangles, corners inclusive: a buffer of GraphicsImageSize bytes holds one.
enum class PutMode : uint8_t { copy, exclusiveOr };
size_t GraphicsImageSize(int x1, int y1, int x2, int y2);
void GraphicsGetImage(int x1, int y1, int x2, int y2, uint8_t* buffer);
// Puts a rectangle back with its top-left corner at (x, y); what falls outside is dropped.
void GraphicsPutImage(int x, int y, const uint8_t* buffer, PutMode mode);

// The mouse of the view (the window's). Reset: true when there is one.
bool GraphicsMouseReset();
void GraphicsMouseRange(int xMin, int xMax, int yMin, int yMax);
// buttons: bit 0 left, bit 1 right, bit 2 middle; a button counts when it is down now or
// was pressed since the last read, so that a quick click is not missed.
void GraphicsMouseRead(int& x, int& y, int& buttons);
void GraphicsMouseSet(int x, int y);

// Shows what changed now; the library also does it by itself when the program waits.
void GraphicsPresent();

// Closes the view and forgets the choice: the next open detects again (tests).
void GraphicsReset();

// The picture (for PNG files and for a frontend that shows it itself).
const Raster& GraphicsRaster();
bool GraphicsSavePng(const char* path, std::string& error);
