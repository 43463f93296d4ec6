// The host's directory as the host file manager shows it: DIRECTORY's answer parsed into
// a grid of 4 x 19 names (files first, then "\", ".." and the subdirectories), the quota
// on row 1, the directory, the current name and the mask on rows 2 to 4, and the cursor
// that moves over the grid with the details of its name on row 25. A directory that does
// not fit is kept whole and shown a page at a time (PgDn, PgUp), "\" and ".." first on
// every page.
#pragma once
#include <cstdint>
#include <vector>

#include "common/pstr.h"

constexpr int kGridCols = 4;
constexpr int kGridRows = 19;
constexpr int kGridColWidth = 20;
constexpr int kGridFirstRow = 6;  // screen row of grid row 1
constexpr int kHostNameMax = 80;
// Asks MoveHostCursor to redraw rows 3 and 25 without moving.
constexpr uint16_t kRedrawKey = 0xFF00;

// One listed name.
struct HostEntry {
  PStr<kHostNameMax> name;  // a file keeps ";version"; a directory is cut before ".DIR;"
  int32_t sizeBytes = 0;    // blocks x 512, 0 when not listed
  PStr<20> date;
  PStr<20> time;
};

// One place of the grid; a long name fills several, each a copy of its first.
struct HostCell {
  uint16_t x = 0, y = 0;  // screen column and row
  uint16_t length = 0;    // of the name shown
  HostEntry entry;
  int32_t listed = -1;  // its place in HostManagerState::listed, -1 for none
};

// One name of the whole listing, with the attribute it is drawn with.
struct HostListed {
  HostEntry entry;
  uint8_t attr = 0;
  bool link = false;  // "\" or "..": on every page
};

// The manager's state for one visit (HostFileManager resets what a visit starts with).
struct HostManagerState {
  HostCell grid[kGridRows][kGridCols];  // [row - 1][column - 1]
  uint16_t lastCol = 0, lastRow = 1;    // the last cell filled
  uint16_t curCol = 1, curRow = 1;      // the cursor's cell
  bool gridFull = false;                // a name did not fit any more
  uint32_t listedBytes = 0;             // sizes of the files placed
  bool listedWithSizes = false;         // the last listing asked for sizes and dates
  bool currentIsFile = true;            // the cursor is on a file or the empty cell
  uint8_t currentAttr = 0;              // the cursor cell's attribute before the highlight
  ShortStr pendingCommand;              // run before the next listing
  ShortStr homeDir;                     // the first component of the directory
  char openBracket = '[', closeBracket = ']';
  ShortStr currentName;            // the name under the cursor
  ShortStr prompt;                 // row 5
  bool fromMainMenu = false;       // row 3 then shows the user's VAX command
  std::vector<HostListed> listed;  // the whole listing, in the grid's order
  std::vector<size_t> pageStarts;  // where each page's names (after the links) begin
  int page = 0;                    // the page shown, from 0
};
extern HostManagerState hostManager;
// Row 25 when names were left out.
extern const char* const kGridFullText;

// Lists savedState.hostMask in the host's current directory and draws the screen; the
// cursor ends on the first cell. lastKey is ALT-X when a wait was ended by it.
void ListHostDirectory();
void AddToGrid(const HostEntry& entry, uint8_t attr, int32_t listed = -1);
// PgDn (by 1) or PgUp (by -1) when there is such a page: the grid is drawn again from the
// listing and the cursor put on its first cell. false when nothing changed.
bool TurnHostPage(int by);
// Row 25 while the grid does not hold the whole directory: the notice and the page.
void ShowGridFullNotice();
// Home, Up, Down, Left, Right, End move; any other key redraws in place.
void MoveHostCursor(uint16_t key);
// The cell under the cursor.
const HostCell& CurrentCell();

// --- The parsing of the host's answers, on their own for tests ---

// The size line of a listing ("12  21-DEC-2000 10:52:11.25"): exactly three words give
// the size (blocks x 512, when a number), the date and the time.
void ParseSizeLine(const ShortStr& sizeLine, HostEntry& entry);
// Row 1's text from SHOW QUOTA's two lines as read with HostLineChars.
ShortStr QuotaText(const ShortStr& line1, const ShortStr& line2);
// The brackets of a directory name and its first component.
void DirectoryParts(const ShortStr& directory, char& open, char& close, ShortStr& homeDir);
