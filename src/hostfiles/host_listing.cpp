#include "hostfiles/host_listing.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/host_text.h"
#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "hostfiles/host_dialogue.h"
#include "localfiles/name_list.h"
#include "localfiles/names.h"
#include "platform/keys.h"

HostManagerState hostManager;
const char* const kGridFullText = "Koko hakemisto ei mahdu n\x84ytt\x94\x94n.  K\x84yt\x84 maskia.";

namespace {

constexpr std::string_view npos_view{};
constexpr size_t npos = std::string_view::npos;
// Names kept of one listing; the pages show them all. A host that lists more is cut here.
constexpr size_t kListedKept = 100000;

HostManagerState& m = hostManager;

// Columns and rows count from 1 and are clamped, so a position off the grid gives the nearest edge
// cell: (0, 25) becomes (1, 19).
HostCell& Cell(int col, int row) {
  col = col < 1 ? 1 : col > kGridCols ? kGridCols : col;
  row = row < 1 ? 1 : row > kGridRows ? kGridRows : row;
  return m.grid[row - 1][col - 1];
}

void ResetGrid() {
  for (int r = 1; r <= kGridRows; ++r)
    for (int c = 1; c <= kGridCols; ++c) {
      HostCell& cell = Cell(c, r);
      cell = HostCell{};
      // Column 3, row 2 lies at screen column 41, row 7.
      cell.x = uint16_t((c - 1) * kGridColWidth + 1);
      cell.y = uint16_t(r + kGridFirstRow - 1);
    }
}

// The columns after lastCol of the current row become copies of the last cell.
void FillRow() {
  // The cursor may step onto any column of a used row. With the copies it finds the row's last
  // name there instead of a blank, and the full row makes the next name start a new one.
  if (m.lastCol < 1) return;
  const HostCell last = Cell(m.lastCol, m.lastRow);
  for (int c = m.lastCol + 1; c <= kGridCols; ++c) Cell(c, m.lastRow) = last;
  m.lastCol = kGridCols;
}

bool Aborted() { return lastKey == kKeyAltX; }

// A count as the host prints it; 0 when it is not a whole number of 32 bits.
int64_t WholeNumber(std::string_view text) {
  if (text.empty()) return 0;
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (i == text.size()) return 0;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
    // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
    if (value > INT32_MAX) return 0;
  }
  return text[0] == '-' ? -value : value;
}

std::string Kilobytes(std::string_view blocks) {
  // A block is 512 bytes, half a kilobyte. Halves round up: 8 blocks give 4, 9 give 5.
  return std::to_string(std::lround(double(WholeNumber(blocks)) / 2.0));
}

uint32_t SaturatingAdd(uint32_t a, int32_t b) {
  if (b < 0) return a;
  uint64_t sum = uint64_t(a) + uint64_t(b);
  // Stays at the largest value instead of wrapping round to a small total.
  return sum > UINT32_MAX ? UINT32_MAX : uint32_t(sum);
}

ShortStr RightAligned(uint64_t n, int width) {
  std::string s = std::to_string(n);
  // Only pads; a number wider than the column is shown whole and pushes the rest of the row right.
  if (int(s.size()) < width) s.insert(0, size_t(width) - s.size(), ' ');
  return ShortStr(s);
}

void ShowDetailsRow(const HostCell& cell) {
  ShortStr row = PadRight(ShortStr(cell.entry.name.view()), 15);
  row.Append("  ");
  row.Append(PadRight(ShortStr(cell.entry.date.view()), 12).view());
  row.Append(" ");
  row.Append(PadRight(ShortStr(cell.entry.time.view()), 5).view());
  row.Append("   ");
  row.Append(RightAligned(uint64_t(cell.entry.sizeBytes < 0 ? 0 : cell.entry.sizeBytes), 8).view());
  row.Append(" byte ");
  // Rounded to the nearest kilobyte: 1535 bytes give 1, 1536 give 2. The sum is made in 64 bits so
  // that adding 512 cannot wrap a total near the 32-bit limit.
  row.Append(RightAligned((uint64_t(selectedBytes) + 512) / 1024, 8).view());
  row.Append("k  ");
  row.Append(RightAligned((uint64_t(m.listedBytes) + 512) / 1024, 8).view());
  row.Append("k");
  WriteTextAt(1, 25, uiAttributes.attrNormal, row, 0);
}

void HeapFull() {
  ClearScreen();
  WriteTextAt(10, 10, uiAttributes.attrReverse, " HEAP FULL! ", 0);
  HostPause(2000);
  // Poses as the user's ALT-X, so the Aborted tests of the callers unwind the listing and no
  // separate error path is needed.
  lastKey = kKeyAltX;
}

// SHOW DEFAULT or SHOW QUOTA: typed with each byte's echo awaited, then up to the
// carriage return that begins the answer.
bool AskHost(const char* command) {
  bool promptSeen = false;
  ShortStr text(command);
  text.Append("\r");
  SendAndWait(text, ShortStr("\n\r"), lastKey, 0xFF, promptSeen, kWaitForEcho);
  return !Aborted();
}

// The lines after DIRECTORY's first one, up to the NUL: files and directories, each in the
// order listed. false when ALT-X or a full heap ended it.
bool ReadListing(uint8_t last, std::vector<HostListed>& files,
                 std::vector<HostEntry>& subdirectories) {
  const bool sizes = savedState.showDetails;
  while (last != 0) {
    ShortStr line;
    ReadHostLine(line, HostLineChars(), last);
    if (Aborted()) return false;
    if (line.empty()) continue;
    HostEntry entry;
    // The size line of the host's totals line may be the one that the NUL ends.
    if (sizes && last != 0) {
      ShortStr sizeLine;
      ReadHostLine(sizeLine, SizeLineChars(), last);
      if (Aborted()) return false;
      ParseSizeLine(sizeLine, entry);
    }
    entry.name = PStr<kHostNameMax>(line.view());
    const size_t dir = line.view().find(".DIR;");
    const bool file = dir == npos && line.view().find(';') != npos;
    if ((dir == npos && !file) || files.size() + subdirectories.size() >= kListedKept) continue;
    try {
      if (file) {
        uint8_t attr = uiAttributes.attrBright;
        MarkIfListed(ShortStr(entry.name.view()), attr,
                     uint32_t(entry.sizeBytes < 0 ? 0 : entry.sizeBytes));
        m.listedBytes = SaturatingAdd(m.listedBytes, entry.sizeBytes);
        files.push_back({entry, attr, false});
      } else {
        entry.name = PStr<kHostNameMax>(line.view().substr(0, dir));
        subdirectories.push_back(entry);
      }
    } catch (const std::bad_alloc&) {
      HeapFull();
      return false;
    }
  }
  return true;
}

// Where a name of n characters goes after the cell (lastCol, lastRow): a name that does not
// fit in the rest of the row (a full row holds not even an empty one) starts the next.
// false when the grid is full.
bool PlaceName(int n, int lastCol, int lastRow, int& col, int& row) {
  if (n > (kGridCols - lastCol) * kGridColWidth || lastCol >= kGridCols) {
    if (lastRow >= kGridRows) return false;
    col = 1;
    row = lastRow + 1;
  } else {
    col = lastCol + 1;
    row = lastRow;
  }
  return true;
}

// The last column a name placed at col covers.
int EndColumn(int n, int col) {
  for (int covered = kGridColWidth; covered < n && col < kGridCols; covered += kGridColWidth) ++col;
  return col;
}

// How many of the names from first on fit on one page after the links.
size_t FittingNames(const std::vector<size_t>& links, const std::vector<size_t>& rest,
                    size_t first) {
  int lastCol = 0, lastRow = 1, col, row;
  for (size_t i : links) {
    if (!PlaceName(m.listed[i].entry.name.size(), lastCol, lastRow, col, row)) return 0;
    lastCol = EndColumn(m.listed[i].entry.name.size(), col), lastRow = row;
  }
  size_t fit = 0;
  for (size_t i = first; i < rest.size(); ++i, ++fit) {
    const int n = m.listed[rest[i]].entry.name.size();
    if (!PlaceName(n, lastCol, lastRow, col, row)) break;
    lastCol = EndColumn(n, col), lastRow = row;
  }
  return fit;
}

// The names of the page shown, in their order; the pages are worked out when the listing
// does not fit on one.
std::vector<size_t> PageNames() {
  std::vector<size_t> all, links, rest;
  for (size_t i = 0; i < m.listed.size(); ++i) {
    all.push_back(i);
    (m.listed[i].link ? links : rest).push_back(i);
  }
  m.pageStarts.assign(1, 0);
  if (FittingNames({}, all, 0) == all.size()) {
    m.page = 0;
    return all;
  }
  for (size_t start = 0;;) {
    start += std::max<size_t>(1, FittingNames(links, rest, start));
    if (start >= rest.size()) break;
    m.pageStarts.push_back(start);
  }
  m.page = std::clamp(m.page, 0, int(m.pageStarts.size()) - 1);
  const size_t end =
      size_t(m.page) + 1 < m.pageStarts.size() ? m.pageStarts[size_t(m.page) + 1] : rest.size();
  std::vector<size_t> page = links;
  page.insert(page.end(), rest.begin() + long(m.pageStarts[size_t(m.page)]),
              rest.begin() + long(end));
  return page;
}

// The grid of the page shown, drawn from the listing.
void DrawGrid() {
  for (uint16_t row = kGridFirstRow; row < kGridFirstRow + kGridRows; ++row) ClearToEol(1, row);
  m.gridFull = false;
  m.lastCol = 0;
  m.lastRow = 1;
  m.curCol = 1;
  m.curRow = 1;
  ResetGrid();
  for (size_t i : PageNames()) AddToGrid(m.listed[i].entry, m.listed[i].attr, int32_t(i));
  FillRow();
  m.gridFull = m.pageStarts.size() > 1;
}

void ShowQuota() {
  ShortStr line1, line2;
  uint8_t last = 0;
  ReadHostLine(line1, HostLineChars(), last);
  if (Aborted()) return;
  // An answer of one line: the NUL has come and no second line will.
  if (last != 0) ReadHostLine(line2, HostLineChars(), last);
  if (Aborted()) return;
  WriteTextAt(1, 1, uiAttributes.attrReverse, QuotaText(line1, line2), 1);
  WriteTextAt(0, 0, uiAttributes.attrNormal, " A p u a = ALT-H ", 0);
}

void DrawHeader(const ShortStr& directory) {
  ShortStr row2("Hakemisto ");
  row2.Append(directory.view());
  WriteTextAt(1, 2, uiAttributes.attrBright, row2, 0);
  currentDirectoryText = directory;
  DirectoryParts(directory, m.openBracket, m.closeBracket, m.homeDir);
  ShortStr row4("Maski     ");
  row4.Append(savedState.hostMask.view());
  WriteTextAt(1, 4, uiAttributes.attrNormal, row4, 0);
  if (copyPending) {
    ShortStr row5("Kopioidaan hakemisto ");
    row5.Append(copySourceDirectory.view());
    WriteTextAt(1, 5, uiAttributes.attrBright, row5, 0);
  } else {
    WriteTextAt(1, 5, uiAttributes.attrNormal, m.prompt, 0);
  }
  ShowGridFullNotice();
}

// MoveHostCursor begins by repainting the cell it leaves with currentAttr. Both fields are
// therefore read from the fresh screen first; values from the former listing would put the wrong
// colour on the first name, and so the wrong kind.
void PlaceCursorOnFirstCell() {
  m.curCol = 1;
  m.curRow = 1;
  const HostCell& first = Cell(1, 1);
  uint16_t screenCell = 0;
  ReadScreen(&screenCell, 1, first.x, first.y);
  // The high byte of a screen cell is its attribute, the low byte its character.
  m.currentAttr = uint8_t(screenCell >> 8);
  m.currentIsFile = m.currentAttr == uiAttributes.attrBright ||
                    m.currentAttr == uiAttributes.attrBrightUnderline || first.length == 0;
  MoveHostCursor(kKeyHome);
}

}  // namespace

const HostCell& CurrentCell() { return Cell(m.curCol, m.curRow); }

void ShowGridFullNotice() {
  if (!m.gridFull) return;
  WriteTextAt(1, 25, uiAttributes.attrReverse, kGridFullText, 0);
  ShowPageNumber(m.page, int(m.pageStarts.size()));
}

bool TurnHostPage(int by) {
  const int page = std::clamp(m.page + by, 0, int(m.pageStarts.size()) - 1);
  if (page == m.page) return false;
  m.page = page;
  DrawGrid();
  ClearToEol(1, 25);
  ShowGridFullNotice();
  PlaceCursorOnFirstCell();
  return true;
}

void ParseSizeLine(const ShortStr& sizeLine, HostEntry& entry) {
  ShortStr words[kMaxWords];
  int count = 0;
  SplitWords(sizeLine, ShortStr(" "), words, count);
  // With another number of words the entry keeps size 0 and an empty date and time.
  if (count != 3) return;
  int64_t bytes = WholeNumber(words[0].view()) * 512;
  // 4194304 blocks are 2147483648 bytes, one more than the field holds, and are kept as
  // 2147483647.
  entry.sizeBytes = int32_t(bytes > INT32_MAX ? INT32_MAX : bytes < 0 ? 0 : bytes);
  entry.date = PStr<20>(words[1].view());
  entry.time = PStr<20>(words[2].view());
}

ShortStr QuotaText(const ShortStr& line1, const ShortStr& line2) {
  // "User[USER]has8blocksused9992available" and "of10000authorizedand...".
  std::string_view first = line1.view();
  first = first.substr(0, first.size() > 9 ? first.size() - 9 : 0);
  if (size_t has = first.find("has"); has != npos) first.remove_prefix(has + 3);
  size_t block = first.find("block");
  std::string_view used = block == npos ? npos_view : first.substr(0, block);
  std::string_view free =
      block == npos || block + 10 > first.size() ? npos_view : first.substr(block + 10);
  std::string_view second = line2.view();
  if (size_t authorized = second.find("authorized"); authorized != npos)
    second = second.substr(0, authorized);
  second.remove_prefix(second.size() < 2 ? second.size() : 2);
  std::string text = "Kaikkiaan " + Kilobytes(second) + " kB  varattu " + Kilobytes(used) +
                     " kB  tilaa " + Kilobytes(free) + " kB ";
  return ShortStr(text);
}

// DISK:[USER.SUB] gives "[", "]" and USER. Without an opening bracket the square pair is assumed
// and homeDir is empty.
void DirectoryParts(const ShortStr& directory, char& open, char& close, ShortStr& homeDir) {
  std::string_view d = directory.view();
  const bool angle = d.find('<') != npos;
  open = angle ? '<' : '[';
  close = angle ? '>' : ']';
  homeDir.clear();
  size_t start = d.find(open);
  if (start == npos) return;
  std::string_view rest = d.substr(start + 1);
  homeDir = ShortStr(rest.substr(0, rest.find_first_of(std::string{'.', close})));
}

void AddToGrid(const HostEntry& entry, uint8_t attr, int32_t listed) {
  if (m.gridFull) return;
  const int n = entry.name.size();
  int col, row;
  if (!PlaceName(n, m.lastCol, m.lastRow, col, row)) {
    m.gridFull = true;
    return;
  }
  if (row != m.lastRow) FillRow();
  m.lastCol = uint16_t(col);
  m.lastRow = uint16_t(row);
  HostCell& cell = Cell(m.lastCol, m.lastRow);
  cell.x = uint16_t((m.lastCol - 1) * kGridColWidth + 1);
  cell.y = uint16_t(m.lastRow + kGridFirstRow - 1);
  cell.length = uint16_t(n);
  cell.entry = entry;
  cell.listed = listed;
  WriteTextAt(cell.x, cell.y, attr, ShortStr(entry.name.view()), 0);
  const HostCell copy = cell;
  for (const int end = EndColumn(n, col); m.lastCol < end;) Cell(++m.lastCol, m.lastRow) = copy;
}

void MoveHostCursor(uint16_t key) {
  const UiAttributes& a = uiAttributes;
  {
    const HostCell& old = CurrentCell();
    if (old.length > 0)
      WriteTextAt(old.x, old.y, m.currentIsFile ? m.currentAttr : a.attrNormal,
                  ShortStr(old.entry.name.view()), 0);
  }
  const int lastRow = m.lastRow < 1 ? 1 : m.lastRow;
  const int lastCol = m.lastCol < 1 ? 1 : m.lastCol;
  int col = m.curCol, row = m.curRow;
  switch (key) {
    case kKeyHome: col = 1, row = 1; break;
    case kKeyUp: row = row <= 1 ? lastRow : row - 1; break;
    case kKeyDown: row = row >= lastRow ? 1 : row + 1; break;
    case kKeyLeft:
      if (col > 1)
        --col;
      else if (row > 1)
        col = kGridCols, --row;
      break;
    case kKeyRight:
      if (col < kGridCols)
        ++col;
      else if (row < lastRow)
        col = 1, ++row;
      break;
    case kKeyEnd: col = lastCol, row = lastRow; break;
    default: break;
  }
  m.curCol = uint16_t(col);
  m.curRow = uint16_t(row);

  const HostCell& cell = CurrentCell();
  m.currentName = ShortStr(cell.entry.name.view());
  uint16_t screenCell = 0;
  ReadScreen(&screenCell, 1, cell.x, cell.y);
  m.currentAttr = uint8_t(screenCell >> 8);
  m.currentIsFile = m.currentAttr != a.attrNormal || cell.length == 0;
  if (cell.length > 0) WriteTextAt(cell.x, cell.y, a.attrReverse, m.currentName, 0);
  ClearToEol(1, 3);

  if (m.currentIsFile) {
    if (m.fromMainMenu && !savedState.hostCommand.empty()) {
      ShortStr text("VAX kasky: ");
      text.Append(savedState.hostCommand.view());
      text.Append(" ");
      WriteTextAt(1, 3, a.attrBright, text, 1);
    } else {
      WriteTextAt(1, 3, a.attrNormal, "Tiedosto  ", 1);
    }
    WriteTextAt(0, 0, m.currentAttr, m.currentName, 0);
  } else {
    ShortStr target;
    if (m.currentName == "\\") {
      WriteTextAt(1, 3, a.attrBright, "R e t u r n i l l a  p\x84\x84hakemistoon", 0);
      target = m.homeDir;
      m.currentName.clear();
    } else if (m.currentName == "..") {
      WriteTextAt(1, 3, a.attrBright, "R e t u r n i l l a  edelliseen hakemistoon", 0);
      target = "-";
      m.currentName.clear();
    } else {
      ShortStr text("R e t u r n i l l a  alihakemistoon ");
      text.Append(m.currentName.view());
      WriteTextAt(1, 3, a.attrBright, text, 0);
      target = ".";
      target.Append(m.currentName.view());
    }
    m.pendingCommand = "SET DEFAULT ";
    m.pendingCommand.Append(m.openBracket);
    m.pendingCommand.Append(target.view());
    m.pendingCommand.Append(m.closeBracket);
    m.pendingCommand.Append("\r");
  }
  lastKey = 0;
  if (savedState.showDetails) ShowDetailsRow(cell);
}

void ListHostDirectory() {
  m.gridFull = false;
  m.lastCol = 0;
  m.lastRow = 1;
  m.curCol = 1;
  m.curRow = 1;
  m.listedBytes = 0;
  selectedBytes = 0;
  ResetGrid();
  m.listed.clear();
  m.pageStarts.assign(1, 0);
  std::vector<HostListed> files;
  std::vector<HostEntry> subdirectories;
  ResetRendition();
  ClearScreen();

  m.listedWithSizes = savedState.showDetails;
  ShortStr command(m.listedWithSizes ? "DIRECTORY/columns=1/width=filename=1/size/date "
                                     : "DIRECTORY/columns=1/width=filename=1 ");
  command.Append(savedState.hostMask.view());
  command.Append("\r");
  SendHostCommand(command);

  bool complete = false;
  do {
    if (Aborted()) break;
    ShortStr line, directory;
    uint8_t last = 0;
    ReadHostLine(line, HostLineChars(), last);
    if (Aborted()) break;
    const size_t word = line.view().find("Directory");
    const bool listed = word != npos;
    if (listed) directory = ShortStr(line.view().substr(word + 9));
    if (!ReadListing(last, files, subdirectories)) break;

    if (!listed) {
      // Nothing matched the mask: the directory is what SHOW DEFAULT says.
      if (!AskHost("SHOW DEFAULT")) break;
      ReadHostLine(directory, HostLineChars(), last);
      if (Aborted()) break;
      WriteTextAt(33, 4, uiAttributes.attrReverse, " Hakemisto on tyhj\x84 ", 0);
    }

    // Files, then "\" and ".." (or the empty cell of an empty top directory), then the
    // subdirectories; the same directory listed again stays on its page.
    if (!(directory == currentDirectoryText)) m.page = 0;
    m.listed = std::move(files);
    if (directory.view().find('.') != npos) {
      HostEntry home, parent;
      home.name = "\\";
      parent.name = "..";
      m.listed.push_back({home, uiAttributes.attrNormal, true});
      m.listed.push_back({parent, uiAttributes.attrNormal, true});
    } else if (m.listed.empty() && subdirectories.empty()) {
      m.listed.push_back({HostEntry{}, uiAttributes.attrNormal, false});
    }
    for (const HostEntry& d : subdirectories)
      m.listed.push_back({d, uiAttributes.attrNormal, false});
    DrawGrid();

    if (!AskHost("SHOW QUOTA")) break;
    ShowQuota();
    if (Aborted()) break;
    DrawHeader(directory);
    complete = true;
  } while (false);

  if (complete) PlaceCursorOnFirstCell();
  selectAllPending = false;
}
