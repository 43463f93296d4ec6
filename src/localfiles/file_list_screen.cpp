/*
 * Shows a directory on one text screen, where the user walks directories, marks files and acts on
 * them. FileListScreen loops over ShowHighlight, WaitKey and HandleKey until leave is set;
 * ReadAndDraw rereads the directory and DrawPage lays out one page of it. DrawPage ends by saving
 * rows 1 to 24, and the highlight is painted over that saved copy, so a lasting change to a name's
 * cells must also go into the copy. Marks, a pending copy and lastKey live outside ListScreen,
 * shared with the name list and the file operations; lastKey carries ALT-X out of nested prompts.
 */
#include "localfiles/file_list_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/help_screens.h"
#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "localfiles/dosfs/dosfs.h"
#include "localfiles/file_ops.h"
#include "localfiles/file_pager.h"
#include "localfiles/name_list.h"
#include "localfiles/name_prompt.h"
#include "localfiles/names.h"
#include "platform/keys.h"

namespace {

constexpr int kMaxEntries = 120;
constexpr int kPerRow = 5;
constexpr int kListCells = 24 * 80;  // rows 1 to 24

// A hex escape takes in all the hex digits after it, so where the next letter is a to f the text
// has to be split into two literals.
const char kHeader[] = "Valitse = RETURN, P\x84\x84valinta = ALT-X, Apua = ALT-H, Maski = ALT-M";
const char kTooMany[] = "Koko hakemisto ei mahdu n\x84ytt\x94\x94n.  K\x84yt\x84 maskia.";
const char kLabel[] = "Tiedosto     : ";
constexpr int kLabelColumn = 31;
constexpr int kMaskColumn = 14;  // after "Maski     :  "

// What the highlight stands on; kNone means that the page has no entries.
enum class Kind { kNone, kFile, kDirectory };

// One entry of the directory as read: the files, then the directories.
struct Listed {
  // As the search gave it, except that AddEntry keeps "." under the name "\".
  FileEntry entry;
  bool directory = false;
  uint8_t attribute = 0;  // what its name is drawn with: marked or not, or a directory
};

// One run of the screen. The whole directory is kept; a page of it is shown, and PgDn and
// PgUp turn the pages of a directory that does not fit.
struct ListScreen {
  ShortStr prompt;
  // listedIndex points into this, so after a change DrawPage must run before Shown is used again.
  std::vector<Listed> listed;
  int page = 0;
  int pages = 1;
  size_t listedIndex[kMaxEntries + 1];  // the page's entries, from 1, in display order
  int count = 0;
  // Counts from 1 and stays 1 on an empty page, so count has to be tested before Shown is called.
  int current = 1;
  int firstRow = 5;
  bool cut = false;  // the list did not fit: it has pages
  uint32_t listedBytes = 0;
  // Row 25 is not in here: whatever stands there must be redrawn or wiped separately.
  uint16_t saved[kListCells];
  bool leave = false;
  ShortStr chosen;  // the file Enter ended the screen with
};

const UiAttributes& ui() { return uiAttributes; }

// Entries run left to right in fields of 15 cells, 12 for the name and 3 blank. Entry 7 gets
// column 6 % 5 * 15 + 1 = 16 and row firstRow + 6 / 5, the second row of the list.
uint16_t EntryColumn(int n) { return uint16_t((n - 1) % kPerRow * 15 + 1); }
uint16_t EntryRow(const ListScreen& s, int n) { return uint16_t(s.firstRow + (n - 1) / kPerRow); }

// Entry n (1-based) of the page shown.
Listed& Shown(ListScreen& s, int n) { return s.listed[s.listedIndex[n]]; }
const Listed& Shown(const ListScreen& s, int n) { return s.listed[s.listedIndex[n]]; }

Kind KindOf(const ListScreen& s) {
  if (s.count == 0) return Kind::kNone;
  return Shown(s, s.current).directory ? Kind::kDirectory : Kind::kFile;
}

// Empty on an empty page, where Shown would use an index that DrawPage did not set.
ShortStr CurrentName(const ListScreen& s) {
  if (s.count == 0) return {};
  ShortStr name(Shown(s, s.current).entry.name.view());
  TrimRight(name);
  return name;
}

void SaveListScreen(ListScreen& s) { ReadScreen(s.saved, kListCells, 1, 1); }
void RestoreListScreen(const ListScreen& s) { WriteScreen(s.saved, kListCells, 1, 1); }

// Redraws an entry's name cells in the saved screen and on the screen, and keeps the
// attribute for the entry's next page.
void RedrawName(ListScreen& s, int n, uint8_t attribute) {
  Shown(s, n).attribute = attribute;
  // Column x of row y is cell (y - 1) * 80 + x - 1: entry 7 with firstRow 5 stands at row 6,
  // column 16, cell 415. The saved cells are changed first, otherwise the next RestoreListScreen
  // would bring the old attribute back.
  uint16_t* cells = s.saved + (EntryRow(s, n) - 1) * 80 + (EntryColumn(n) - 1);
  SetCellAttributes(cells, 12, attribute);
  WriteScreen(cells, 12, EntryColumn(n), EntryRow(s, n));
}

// At column 68; a figure that no unit makes short enough still ends at column 80.
void DrawFreeSpace() {
  ShortStr text = FreeSpaceText(DiskFreeKilobytes());
  // Thirteen characters just fill columns 68 to 80. A shorter text still starts at 68, and one of
  // 15 starts at 66.
  int x = 81 - text.size();
  WriteTextAt(uint16_t(x < 68 ? x : 68), 1, ui().attrBright, text, 0);
}

void SetMaskDefault() { savedState.localMask = "*.*"; }

// Applies the drive and directory of localMask, which keeps only its file mask.
void ApplyMaskPath() {
  ShortStr drive, directory, mask;
  uint8_t delimiter;
  SplitPathAuto(savedState.localMask, drive, directory, mask, delimiter);
  // The bare mask is stored before the path is tried, so a later reread does not change directory
  // again.
  savedState.localMask = mask;
  bool failed = false, anyFailed = false;
  if (!drive.empty()) {
    // The letter is at index 1, as ShortStr counts from 1; A becomes drive 1 and B drive 2. The
    // calls share failed, so anyFailed collects their outcomes.
    DosCallResult(DosSetDrive(uint8_t(UpCaseFinnish(drive[1]) - 'A' + 1)), failed);
    anyFailed |= failed;
  }
  // After a failed drive change the directory is left alone, since it would be looked up on the
  // old drive.
  if (!directory.empty() && !anyFailed) {
    // A closing backslash is cut off by shortening the string, but a lone "\" is the root and has
    // to stay.
    if (directory.size() > 1 && directory[directory.size()] == '\\') --directory.len;
    ChangeDirectory(directory, failed);
    anyFailed |= failed;
  }
  // Read back even after a failure, so that the screen shows where the user really is.
  ReadCurrentDirectory(0, currentDirectoryText, failed);
  if (anyFailed || failed) SetMaskDefault();
}

// Takes one entry into the listing: a file is marked if NameList has it.
void AddEntry(ListScreen& s, const FileEntry& e, bool directory) {
  Listed item{e, directory, ui().attrNormal};
  if (directory) {
    // The directory's own entry serves as the way to the root: Enter passes this name on to
    // ChangeDirectory.
    if (e.name == ".") item.entry.name = "\\";
  } else {
    MarkIfListed(ShortStr(e.name.view()), item.attribute, e.size);
    s.listedBytes += e.size;
  }
  s.listed.push_back(item);
}

// Compares the stored name, so it relies on AddEntry having turned "." into "\".
bool IsDirectoryLink(const Listed& item) {
  return item.directory && (item.entry.name == "\\" || item.entry.name == "..");
}

// The cut notice, and which page of how many is shown with the keys that turn them.
void ShowCutMessage(const ListScreen& s) {
  WriteTextAt(1, 25, ui().attrReverse, kTooMany, 0);
  ShowPageNumber(s.page, s.pages);
}

// The entries of the page shown: all of them when they fit; otherwise "\" and ".." first on
// every page, so that the directory can always be left, then the next part of the rest.
std::vector<size_t> PageEntries(ListScreen& s) {
  // The rows from firstRow to 24 hold 20 * 5 = 100 entries, or 95 when row 4 is in use and the
  // list starts at row 6.
  const int capacity = std::min(kMaxEntries, (25 - s.firstRow) * kPerRow);
  std::vector<size_t> page, links, rest;
  for (size_t i = 0; i < s.listed.size(); ++i)
    (IsDirectoryLink(s.listed[i]) ? links : rest).push_back(i);
  s.cut = int(s.listed.size()) > capacity;
  if (!s.cut) {
    s.pages = 1;
    for (size_t i = 0; i < s.listed.size(); ++i) page.push_back(i);
    return page;
  }
  // The links take their places on every page. With 230 entries, two of them links, and room for
  // 100, perPage is 98 and the other 228 need (228 + 97) / 98 = 3 pages; the last starts at 196
  // and shows 32 of them.
  const size_t perPage = size_t(capacity) - links.size();
  s.pages = int((rest.size() + perPage - 1) / perPage);
  // The directory may have shrunk since the page was chosen, for example after a deletion. A cut
  // list has at least two pages, so the range is valid.
  s.page = std::clamp(s.page, 0, s.pages - 1);
  page = links;
  for (size_t i = size_t(s.page) * perPage; i < rest.size() && page.size() < size_t(capacity); ++i)
    page.push_back(rest[i]);
  return page;
}

// Rows from the list's first row down, from the listing; the screen is then saved.
void DrawPage(ListScreen& s) {
  for (uint16_t row = uint16_t(s.firstRow); row <= 24; ++row) ClearToEol(1, row);
  // A notice or details line from before may still stand here.
  ClearToEol(1, 25);
  s.count = 0;
  for (size_t i : PageEntries(s)) {
    const Listed& item = s.listed[i];
    int n = ++s.count;
    // Ties the place on the screen to the listing; Shown and all actions on the current entry go
    // through it.
    s.listedIndex[n] = i;
    WriteTextAt(EntryColumn(n), EntryRow(s, n), item.attribute,
                PadRight(ShortStr(item.entry.name.view()), 12), 0);
    // The gap is written separately, so that a mark colours only the 12 cells of the name.
    WriteTextAt(uint16_t(EntryColumn(n) + 12), EntryRow(s, n), ui().attrNormal, "   ", 0);
  }
  if (s.cut) ShowCutMessage(s);
  // With no entries the upper bound would be 0, below the lower one, which std::clamp does not
  // allow; hence the max.
  s.current = std::clamp(s.current, 1, std::max(1, s.count));
  // Saved before a highlight is drawn, so that restoring the copy removes the highlight.
  SaveListScreen(s);
}

// Works on the listing already read. At either end the clamp gives the same page, and the
// highlight stays where it is.
void TurnPage(ListScreen& s, int by) {
  int page = std::clamp(s.page + by, 0, s.pages - 1);
  if (page == s.page) return;
  s.page = page;
  s.current = 1;
  DrawPage(s);
}

// Rebuilds the listing from the disk, so references and entry numbers taken before the call are no
// longer valid after it.
void ReadAndDraw(ListScreen& s) {
  // The flags describe the listing shown before, so they go before AddEntry offers the new files
  // to NameList.
  ClearPresentFlags();
  const ShortStr before = currentDirectoryText;
  ApplyMaskPath();
  // Rereading the same directory, as after a deletion, keeps the page; another directory starts at
  // its first.
  if (currentDirectoryText != before) s.page = 0;

  ClearScreen();
  WriteTextAt(1, 1, ui().attrReverse, kHeader, 0);
  DrawFreeSpace();
  WriteTextAt(1, 2, ui().attrNormal, Concat({"Hakemisto :  ", currentDirectoryText.view()}), 0);
  WriteTextAt(1, 3, ui().attrNormal, Concat({"Maski     :  ", savedState.localMask.view(), "   "}),
              0);
  WriteTextAt(kLabelColumn, 3, ui().attrBright, kLabel, 0);
  s.firstRow = 5;
  // Row 4 holds one line, and a pending copy comes before the prompt. Either moves the list down a
  // row, which PageEntries counts in when it works out the page size.
  if (copyPending) {
    WriteTextAt(1, 4, ui().attrBright,
                Concat({"Kopioidaan hakemisto ", copySourceDirectory.view()}), 0);
    s.firstRow = 6;
  } else if (!s.prompt.empty()) {
    WriteTextAt(1, 4, ui().attrBright, s.prompt, 0);
    s.firstRow = 6;
  }

  s.listed.clear();
  s.listedBytes = 0;
  // The files, then the directories.
  DosSearch search;
  // The details setting also widens both searches. ToggleDetails does not reread, so this shows
  // from the next reread on.
  uint8_t fileAttributes = savedState.showDetails ? kAttrAnyFile : kAttrArchive;
  uint16_t e = DosFindFirst(savedState.localMask, fileAttributes, search);
  // A mask that matches nothing is an ordinary result and gives no notice. After another error the
  // notice is shown, the mask is reset and the loop below adds no files.
  if (e != kDosOk && e != kDosNoMoreFiles) {
    bool failed;
    DosCallResult(e, failed);
    SetMaskDefault();
  }
  for (; e == kDosOk; e = DosFindNext(search))
    if (!(search.entry.attr & kAttrDirectory)) AddEntry(s, search.entry, false);
  uint8_t directoryAttributes =
      kAttrDirectory | (savedState.showDetails ? kAttrHidden | kAttrSystem : 0);
  // Searched with "*.*" and not with the user's mask, so that a mask such as *.TXT does not hide
  // the directories. The attribute test drops plain files that the search may return as well.
  for (e = DosFindFirst("*.*", directoryAttributes, search); e == kDosOk; e = DosFindNext(search))
    if (search.entry.attr & kAttrDirectory) AddEntry(s, search.entry, true);

  // Good for one reread: left set, it would still be on when the next directory is read.
  selectAllPending = false;
  s.current = 1;
  DrawPage(s);
}

// Restores the saved rows, then lays the highlight and the text of row 3 over them without saving
// either, so the next call wipes both.
void ShowHighlight(ListScreen& s) {
  RestoreListScreen(s);
  // Row 25 is not kept with the list, and a file shown or the help page clears it.
  if (s.cut && !savedState.showDetails) ShowCutMessage(s);
  if (s.count == 0) {
    WriteTextAt(kLabelColumn, 3, ui().attrBright, "Tiedostoja ei ole!", 0);
    return;
  }
  int n = s.current;
  // The highlight is made on a copy, so that the saved cells keep the entry's own attribute.
  uint16_t cells[12];
  for (int i = 0; i < 12; ++i)
    cells[i] = s.saved[(EntryRow(s, n) - 1) * 80 + EntryColumn(n) - 1 + i];
  SetCellAttributes(cells, 12, ui().attrReverse);
  WriteScreen(cells, 12, EntryColumn(n), EntryRow(s, n));
  ShortStr name = CurrentName(s);
  // The saved row 3 already has the 15-character file label, which the text must cover. The phrase
  // for the root has only 14 characters, hence the blanks after it.
  ShortStr field;
  if (!Shown(s, n).directory)
    field = Concat({kLabel, name.view()});
  else if (name == "\\")
    field = "P\x84\x84hakemistoon                       ";
  else if (name == "..")
    field = "Edelliseen hakemistoon               ";
  else
    field = Concat({"Alihakemisto : ", name.view()});
  WriteTextAt(kLabelColumn, 3, ui().attrBright, field, 0);
  if (savedState.showDetails) {
    // selectedBytes on the left, all files listed on the right, in whole kilobytes rounded down:
    // 1023 bytes show as 0k. At ten digits each, the most for 32 bits, the text has 26 characters.
    char sums[40];
    std::snprintf(sums, sizeof sums, "  %7uk  %7uk", unsigned(selectedBytes / 1024),
                  unsigned(s.listedBytes / 1024));
    WriteTextAt(1, 25, ui().attrNormal, Concat({DetailsLine(Shown(s, n).entry).view(), sums}), 0);
  }
}

// Row 1 as the prompt line: the saved screen back, the line cleared, the cursor at its
// start.
void PromptLine(const ListScreen& s) {
  RestoreListScreen(s);
  ClearToEol(1, 1);
}

void EnterEntry(ListScreen& s) {
  switch (KindOf(s)) {
    case Kind::kNone: return;
    case Kind::kFile:
      // While a copy is pending, Enter only walks directories, to reach the target.
      if (copyPending) return;
      s.chosen = CurrentName(s);
      s.leave = true;
      return;
    case Kind::kDirectory: {
      bool failed;
      ChangeDirectory(CurrentName(s), failed);
      // Runs after a failed change too; ChangeDirectory has shown the error by then, and the list
      // shows the directory that is current.
      ReadAndDraw(s);
      return;
    }
  }
}

// Works in two steps on the same key. The first ALT-C fixes the names and the source directory and
// lets the user walk on; the second copies into the directory shown by then.
void CopyMarked(ListScreen& s) {
  if (!copyPending) {
    if (!AnyPresent()) return;
    CompactNameList();
    RewindNameList();
    copyPending = true;
    copySourceDirectory = currentDirectoryText;
    ReadAndDraw(s);
    return;
  }
  // Source and target are the same: nothing is copied, and the copy stays pending.
  if (currentDirectoryText == copySourceDirectory) return;
  ShortStr from = copySourceDirectory;
  if (from.empty() || from[from.size()] != '\\') from.Append('\\');
  // ALT-X ends the loop with copyPending still set. Another ALT-C then goes on from the list's
  // cursor, since only the first step rewinds it.
  while (NameListCursorInList() && lastKey != kKeyAltX) {
    ShortStr name = NameListAtCursor();
    ShortStr source = Concat({from.view(), name.view()});
    ClearToEol(1, 1);
    ClearToEol(1, 3);
    WriteTextAt(1, 3, ui().attrBright, Concat({source.view(), " "}), 1);
    bool aborted, failed;
    BackupExisting(name, savedState.backupMask, aborted);
    if (aborted || lastKey == kKeyAltX) break;
    // failed is not tested: the error has been shown, and the loop goes on with the next name.
    CopyFile(source, name, failed);
    if (lastKey == kKeyAltX) break;
    uint16_t key;
    // Looks for a key pressed during the copy; without one lastKey keeps its value.
    PollKey(key);
    if (key) lastKey = key;
    AdvanceNameList();
  }
  if (lastKey != kKeyAltX) copyPending = false;
  ReadAndDraw(s);
}

// Asks on row 1 and deletes a file or removes a directory; true when it is gone.
bool DeleteOne(ListScreen& s, const ShortStr& name, bool directory) {
  PromptLine(s);
  ShortStr question = directory ? Concat({"Poistetaanko alihakemisto ", name.view(), " (k/e)? >"})
                                : Concat({"Tuhotaanko ", name.view(), " (k/e)? >"});
  WriteTextAt(1, 1, ui().attrBright, question, 1);
  // AskYesNo gives 0 for ALT-X, which keeps this entry like a no; DeleteEntries then sees the key
  // in lastKey and stops asking.
  if (AskYesNo(true) != 'K') return false;
  bool failed;
  if (directory)
    RemoveDirectory(name, failed);
  else
    DeleteFile(name, failed);
  return !failed;
}

// Marks come before the highlight: if there are marked files, each is asked about in turn and the
// highlighted entry is not considered for itself.
void DeleteEntries(ListScreen& s) {
  bool marked = AnyPresent();
  if (!marked && KindOf(s) == Kind::kNone) return;
  bool deleted = false;
  if (marked) {
    uint16_t index = 1, found = 0;
    ShortStr name;
    do {
      // found is the name's place counted from 1, or 0 when none is left; presentFlags counts from
      // 0.
      NextPresent(name, found, index);
      if (found == 0) break;
      if (DeleteOne(s, name, false)) {
        presentFlags[found - 1] = 0;
        deleted = true;
      }
    } while (lastKey != kKeyAltX && index <= NameListUsed());
  } else {
    deleted = DeleteOne(s, CurrentName(s), KindOf(s) == Kind::kDirectory);
  }
  // The reread waits until the last question, because it clears the present flags that the loop
  // walks through.
  if (deleted) ReadAndDraw(s);
}

void RenameCurrent(ListScreen& s) {
  if (KindOf(s) == Kind::kNone) return;
  PromptLine(s);
  ShortStr name = CurrentName(s), newName;
  uint16_t key;
  PromptField("Uusi nimi", name, name, newName, key);
  // Nothing was changed, so no reread is needed; the next ShowHighlight takes the prompt away.
  if (key == kKeyAltX || newName.empty() || newName == name) return;
  bool failed;
  RenameEntry(name, newName, failed);
  ReadAndDraw(s);
}

void MakeNewDirectory(ListScreen& s) {
  ShortStr name;
  uint16_t key;
  // Asks again while the name has a dot in it, so a new directory gets no extension.
  do {
    PromptLine(s);
    name.clear();
    PromptField("Uuden alihakemiston nimi", ShortStr(), ShortStr(), name, key);
  } while (key != kKeyAltX && name.view().find('.') != std::string_view::npos);
  if (key == kKeyAltX || name.empty()) return;
  bool failed;
  MakeDirectory(name, failed);
  ReadAndDraw(s);
}

// ALT-T: the file page by page; ALT-P: the file to the printer.
void ShowOrPrint(ListScreen& s, bool print) {
  if (KindOf(s) != Kind::kFile) return;
  ShowOrPrintFile(CurrentName(s), print);
}

void ToggleDetails(ListScreen& s) {
  savedState.showDetails = savedState.showDetails ? 0 : 1;
  // Row 25 is outside the saved screen, so the old line has to be wiped here.
  WriteTextAt(1, 25, ui().attrNormal, RepeatString(" ", 79), 0);
  if (s.cut) ShowCutMessage(s);
}

void MarkCurrent(ListScreen& s) {
  if (s.count == 0) return;
  int n = s.current;
  Listed& item = Shown(s, n);
  uint8_t attribute = item.attribute;
  // ToggleMark gets a copy of the attribute; RedrawName then puts it into the listing, the saved
  // cells and the screen together.
  ToggleMark(CurrentName(s), !item.directory, item.entry.size, attribute);
  RedrawName(s, n, attribute);
  if (lastKey == kKeyRight && n < s.count) ++s.current;
}

void EditMask(ListScreen& s) {
  // The whole rest of the row is the field: a mask with a drive and directory is long.
  ClearToEol(kMaskColumn, 3);
  const ShortStr before = savedState.localMask;
  uint16_t key;
  // The accepted characters let in a drive and a path, which ApplyMaskPath takes off again in the
  // reread below.
  EditField(savedState.localMask, "*.*",
            CharsOf("\\/*?:.-_$0123456789") | CharRange('A', 'Z') | CharRange(255, 255), key);
  if (key == kKeyAltX)
    savedState.localMask = before;  // not the field's "*.*"
  else
    s.page = 0;
  ReadAndDraw(s);
}

constexpr HelpLine kLocalFileHelp[] = {
    {1, 4, "Toiminnot:"},
    {4, 6, "RETURN = valitse tiedosto(t) / vaihda hakemisto"},
    {4, 8, " ALT-A = valitse kaikki tiedostot"},
    {4, 9, " ALT-C = kopioi tiedostoja"},
    {4, 10, " ALT-D = tuhoa tiedosto(t) tai tyhj\x84 alihakemisto"},
    {4, 11, " ALT-H = t\x84m\x84 teksti uudestaan"},
    {4, 12, " ALT-I = poista valinnat"},
    {4, 13, " ALT-M = vaihda maski ( esim. vaihda levyasema = ALT-M B:)"},
    {4, 14, " ALT-P = tulosta tiedosto kirjoittimelle"},
    {4, 15, " ALT-R = vaihda tiedoston nimi"},
    {4, 16, " ALT-S = kokolaskuri rivi p\x84\x84lle/pois"},
    {4, 17, " ALT-T = tulosta tiedosto n\x84ytt\x94\x94n"},
    {4, 18, " ALT-U = tee uusi alihakemisto"},
    {4, 19, " ALT-V = valitse tiedosto joukkoon"},
    {4, 20, " ALT-X = p\x84\x84valintaan"},
    {4, 21, " .     = vaihda DOSin oletushakemistoon"},
    {4, 22, " =     = nykyhakemisto DOSin oletushakemistoksi"},
    {1, 24, " Jatka valitsemalla tai paina v\x84lily\x94nti\x84!"},
};

// run is a plain function pointer, so a lambda in the table must have no captures.
struct AltAction {
  uint16_t key;
  void (*run)(ListScreen&);
};

// A new letter here also needs its line on the help page, or the static_assert below stops the
// build.
constexpr AltAction kAltActions[] = {
    {AltLetterKey('A'),
     [](ListScreen& l) {
       // The pending copy is still using the names in the list, which would be lost here.
       if (copyPending) return;
       ClearNameList();
       selectAllPending = true;
       ReadAndDraw(l);
     }},
    {AltLetterKey('C'), CopyMarked},
    {AltLetterKey('D'), DeleteEntries},
    {AltLetterKey('I'),
     [](ListScreen& l) {
       // The names of a pending copy go with the list, so the copy is dropped too.
       ClearNameList();
       copyPending = false;
       ReadAndDraw(l);
     }},
    {AltLetterKey('M'), EditMask},
    {AltLetterKey('P'), [](ListScreen& l) { ShowOrPrint(l, true); }},
    {AltLetterKey('T'), [](ListScreen& l) { ShowOrPrint(l, false); }},
    {AltLetterKey('R'), RenameCurrent},
    {AltLetterKey('S'), ToggleDetails},
    {AltLetterKey('U'), MakeNewDirectory},
    {AltLetterKey('V'), MarkCurrent},
};

// ALT-H and ALT-X, on the page as well, are HandleKey's own.
static_assert(AltLettersOnPage(kLocalFileHelp) ==
              (AltLettersOfTable(kAltActions) | AltLettersIn("HX")));

// The key that ends the page goes back through key, so it acts as a list key without a second
// press.
void ShowHelp(ListScreen& s, uint16_t& key) {
  SetCursorShape(8, 7);
  ClearScreen();
  DrawLocalFileHelp();
  WaitKey(key);
  SetCursorShape(6, 7);
}

// Handles one key; true when the next key is already in key (after the help page).
bool HandleKey(ListScreen& s, uint16_t& key) {
  // A key with a character in its low byte is matched by that alone, so 0x1C0D counts as '\r'. A
  // key whose low byte is 0 keeps its whole code.
  uint16_t k = (key & 0xFF) ? (key & 0xFF) : key;
  // Set before the action runs, so that an ALT-X left from an earlier prompt does not stop its
  // loops.
  lastKey = key;
  switch (k) {
    case kKeyHome: s.current = 1; break;
    case kKeyEnd: s.current = s.count > 0 ? s.count : 1; break;
    case kKeyLeft:
      if (s.current > 1) --s.current;
      break;
    case kKeyRight:
      if (s.current < s.count) ++s.current;
      break;
    // Up and Down keep the column or do nothing: from entry 3 Up would give -2, and with 10
    // entries Down from 8 would give 13.
    case kKeyUp:
      if (s.current - kPerRow >= 1) s.current -= kPerRow;
      break;
    case kKeyDown:
      if (s.current + kPerRow <= s.count) s.current += kPerRow;
      break;
    case kKeyPgDn: TurnPage(s, 1); break;
    case kKeyPgUp: TurnPage(s, -1); break;
    case '\r': EnterEntry(s); break;
    case '.': {
      bool failed;
      ChangeDirectory(startDirectory, failed);
      ReadAndDraw(s);
      break;
    }
    case '=': {
      bool failed;
      ReadCurrentDirectory(0, startDirectory, failed);
      break;
    }
    case kKeyAltX: s.leave = true; break;
    case AltLetterKey('H'): ShowHelp(s, key); return true;
    default:
      for (const AltAction& a : kAltActions) {
        if (k == a.key) {
          a.run(s);
          break;
        }
      }
  }
  return false;
}

}  // namespace

void DrawLocalFileHelp() { DrawHelpPage(kLocalFileHelp); }

void FileListScreen(ShortStr& result, const ShortStr& prompt, uint16_t mode) {
  ShortStr shownPrompt =
      mode == kListNameFile ? ShortStr("Valitse tiedosto josta nimet ker\x84t\x84\x84n.") : prompt;
  // Only ALT-Q goes on from here to the list. Any other ending key returns the typed text, and the
  // caller tells ALT-X by lastKey.
  if (mode == kListAfterTyping || mode == kListNameFile) {
    ClearNameList();
    ClearScreen();
    WriteTextAt(1, 2, ui().attrNormal, "Valitse n\x84yt\x94lt\x84 = ALT-Q", 0);
    WriteTextAt(1, 3, ui().attrBright, Concat({shownPrompt.view(), " >"}), 1);
    uint16_t key;
    ShortStr typed;
    // result still holds the caller's value and is handed to EditField, so it must not be cleared
    // earlier.
    EditField(typed, result, CharRange('!', '~') | CharRange(255, 255), key);
    lastKey = key;
    if (key != kKeyAltQ) {
      result = typed;
      return;
    }
  }
  // Terminal control codes: line wrap on, and scrolling limited to rows 1 to 24, which leaves row
  // 25 in place.
  FeedString("\x1b[?7h\x1b[1;24r");
  SetUpdateStyle(0);

  ListScreen s;
  s.prompt = shownPrompt;
  // Must come before the loop, because ShowHighlight starts from the cells saved here.
  ReadAndDraw(s);
  uint16_t key = 0;
  bool haveKey = false;
  while (!s.leave) {
    if (!haveKey) {
      ShowHighlight(s);
      WaitKey(key);
    }
    haveKey = HandleKey(s, key);
  }

  if (mode == kListNameFile) ClearNameList();
  // Only Enter on a file sets chosen, so an empty one means that ALT-X ended the loop.
  if (!s.chosen.empty()) {
    result = s.chosen;
    lastKey = kKeyEnter;
    if (mode != kListNameFile) CompactNameList();
  } else {
    result.clear();
    lastKey = kKeyAltX;
  }
  SetUpdateStyle(savedState.scrollMode);
}

void LocalFileManager() {
  ShortStr result;
  FileListScreen(result, ShortStr(), kListAtOnce);
}

ShortStr FreeSpaceText(double kilobytes) {
  // Six cells, so five digits and the unit: 99999 stays 99999k, while 250000 has six digits and
  // becomes 244M.
  constexpr size_t kWidth = 80 - 68 + 1 - 7;  // what the figure and its unit have after "Tilaa: "
  // A negative figure must not reach the cast to an unsigned type.
  double figure = kilobytes < 0 ? 0 : kilobytes;
  for (const char* unit = "kMGT";; ++unit) {
    // Rounded before the length is tested, since 99999.6 becomes 100000 and no longer fits. The
    // division goes on from the unrounded figure.
    std::string digits = std::to_string(uint64_t(std::round(figure)));
    // After T there is no larger unit, so that figure is taken at any length.
    if (digits.size() + 1 <= kWidth || unit[1] == 0)
      return Concat({"Tilaa: ", digits, std::string(1, *unit)});
    figure /= 1024;
  }
}
