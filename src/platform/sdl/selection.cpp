/*
 * Follows a drag over the text screen and turns the covered cells into UTF-8 for the clipboards.
 * Press sets both ends, DragTo moves one, and Release tells whether there is text to copy.
 */
#include "platform/sdl/selection.h"

#include <algorithm>
#include <string_view>

#include "platform/cp437.h"
#include "platform/video_memory.h"

bool MouseSelection::Press(int cell) {
  bool wasShown = Hide();
  anchor = end = cell;
  dragging = true;
  return wasShown;
}

bool MouseSelection::DragTo(int cell) {
  // After Hide in mid-drag, a move within the same cell still passes here and shows the range
  // again if its ends differ.
  if (!dragging || (cell == end && shown)) return false;
  bool wasShown = shown;
  end = cell;
  // Once shown, a drag back to its first cell still covers that cell.
  shown = shown || end != anchor;
  return shown || wasShown;
}

bool MouseSelection::Hide() {
  bool wasShown = shown;
  shown = false;
  return wasShown;
}

bool MouseSelection::Release() {
  if (!dragging) return false;
  dragging = false;
  return shown;
}

bool MouseSelection::Covers(int cell) const {
  return shown && cell >= std::min(anchor, end) && cell <= std::max(anchor, end);
}

std::string SelectionText(const uint16_t* cells, int first, int last) {
  if (first > last) std::swap(first, last);
  first = std::clamp(first, 0, kScreenCells - 1);
  last = std::clamp(last, 0, kScreenCells - 1);
  std::string out;
  for (int row = first / kScreenCols; row <= last / kScreenCols; ++row) {
    int from = std::max(first, row * kScreenCols),
        to = std::min(last, row * kScreenCols + kScreenCols - 1);
    std::string line;
    for (int i = from; i <= to; ++i) line += char(cells[i] & 0xFF);
    // The length 3 keeps the NUL among the blanks; for an all-blank row npos + 1 is 0, which
    // empties the line.
    line.erase(line.find_last_not_of(std::string_view(" \0\xFF", 3)) + 1);
    // Decided by row number, so blank rows stay as empty lines.
    if (row != first / kScreenCols) out += '\n';
    for (unsigned char c : line) AppendUtf8(out, c == 0 || c == 0xFF ? U' ' : Cp437ToUnicode(c));
  }
  return out;
}

#ifdef ZANTO_HAVE_SDL

#include <SDL.h>

namespace {
// SDL's copy of a clipboard's text, given back to SDL.
std::string Taken(char* text) {
  // Null becomes an empty string, which sends PrimarySelectionText on to the clipboard.
  std::string out = text ? text : "";
  SDL_free(text);
  return out;
}
}  // namespace

void CopyToClipboards(const std::string& utf8) {
  SDL_SetClipboardText(utf8.c_str());
  SDL_SetPrimarySelectionText(utf8.c_str());
}

std::string ClipboardText() { return Taken(SDL_GetClipboardText()); }

std::string PrimarySelectionText() {
  std::string primary = Taken(SDL_GetPrimarySelectionText());
  return primary.empty() ? ClipboardText() : primary;
}

#endif
