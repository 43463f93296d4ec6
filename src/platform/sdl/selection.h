// The mouse selection of the window's text screen and the clipboards it goes to: a drag
// with the left button shows the cells it covers inverse and copies their text when the
// button is let go; pastes come from the same clipboards.
#pragma once
#include <cstdint>
#include <string>

struct MouseSelection {
  // Cell indices: where the drag began and where it is now, in either order.
  int anchor = 0, end = 0;
  bool dragging = false;  // the left button is down since the press
  bool shown = false;     // the drag has left the cell it began in: the cells show inverse

  // Each of these says whether the cells shown inverse changed, so the screen is painted.
  bool Press(int cell);
  bool DragTo(int cell);
  // A key typed: the cells show as they are (a drag goes on and shows them again).
  bool Hide();
  // The left button let go: true when the drag covered cells whose text is to be copied.
  bool Release();
  bool Covers(int cell) const;
};

// The text of the cells from index first to index last (either order, both included) as
// the screen shows it, row by row: CP437 as UTF-8, trailing blanks of a row dropped, rows
// joined by newlines.
std::string SelectionText(const uint16_t* cells, int first, int last);

#ifdef ZANTO_HAVE_SDL
// The text goes to the clipboard and to the primary selection, as X programs do with a
// selection.
void CopyToClipboards(const std::string& utf8);
// What Shift-Ins and Ctrl-Shift-V paste.
std::string ClipboardText();
// What the middle button pastes: the primary selection, or the clipboard when it is empty.
std::string PrimarySelectionText();
#endif
