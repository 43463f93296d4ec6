#include "hostfiles/host_file_ops.h"

#include <initializer_list>
#include <string_view>

#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "hostfiles/host_dialogue.h"
#include "hostfiles/host_file_manager.h"
#include "hostfiles/host_listing.h"
#include "localfiles/name_list.h"
#include "localfiles/names.h"
#include "platform/keys.h"
#include "serial/serial.h"

namespace {

HostManagerState& m = hostManager;
constexpr int kScreenCells = 2000;

bool Aborted() { return lastKey == kKeyAltX; }

// The carriage return is what makes the host run the line, so callers pass the bare command.
ShortStr Command(std::initializer_list<std::string_view> parts) {
  ShortStr s = Concat(parts);
  s.Append("\r");
  return s;
}

// The engine's state and one row, or the whole screen, kept while an operation writes
// over them.
struct SavedScreen {
  EngineStateBlock state;
  // Room for the full 80 x 25 screen. SavedScreen(1, 25) uses all 2000 cells, SavedScreen(3, 1)
  // only the first 80.
  uint16_t cells[kScreenCells];
  uint16_t count, row;
  SavedScreen(uint16_t firstRow, uint16_t rows) : count(uint16_t(rows * 80)), row(firstRow) {
    SaveState(state);
    ReadScreen(cells, count, 1, row);
  }
  void Restore() {
    RestoreState(state);
    WriteScreen(cells, count, 1, row);
  }
};

// currentIsFile is also true on the empty cell of an empty directory, so the name has to be tested
// too.
bool OnFile() { return m.currentIsFile && !m.currentName.empty(); }

}  // namespace

HostStep MarkAllFiles() {
  lastKey = 0;
  if (copyPending) return HostStep::kDispatch;
  selectAllPending = true;
  ClearNameList();
  return HostStep::kList;
}

HostStep RemoveAllMarks() {
  ClearNameList();
  lastKey = 0;
  copyPending = false;
  return HostStep::kList;
}

HostStep ToggleHostMark() {
  // NameList keeps names of 50 characters: a longer one could not be found again.
  if (!OnFile() || m.currentName.size() > kNameListNameLen) {
    lastKey = 0;
    return HostStep::kDispatch;
  }
  const int32_t size = CurrentCell().entry.sizeBytes;
  ToggleMark(m.currentName, true, uint32_t(size < 0 ? 0 : size), m.currentAttr);
  // The page drawn again later shows the mark as it is now.
  if (CurrentCell().listed >= 0) m.listed[size_t(CurrentCell().listed)].attr = m.currentAttr;
  return HostStep::kDispatch;  // Right when the mark changed
}

HostStep CopyHostFiles() {
  lastKey = 0;
  if (!copyPending) {
    if (!AnyPresent()) return HostStep::kDispatch;
    CompactNameList();
    RewindNameList();
    copyPending = true;
    copySourceDirectory = currentDirectoryText;
    WriteTextAt(1, 5, uiAttributes.attrBright,
                Concat({"Kopioidaan hakemisto ", copySourceDirectory.view()}), 0);
    return HostStep::kDispatch;
  }
  if (currentDirectoryText == copySourceDirectory) return HostStep::kDispatch;
  while (NameListCursorInList() && !Aborted()) {
    const ShortStr name = NameListAtCursor();
    ClearToEol(1, 1);
    ClearToEol(1, 3);
    WriteTextAt(1, 3, uiAttributes.attrBright,
                Concat({copySourceDirectory.view(), name.view(), " "}), 0);
    RunHostCommand(Command({"COPY/NoConfirm ", copySourceDirectory.view(), name.view(), " *.*"}));
    if (Aborted()) break;
    PollKey(lastKey);
    AdvanceNameList();
  }
  if (Aborted()) return HostStep::kDispatch;
  copyPending = false;
  lastKey = 0;
  return HostStep::kList;
}

HostStep DeleteHostFiles() {
  SavedScreen saved(3, 1);
  const bool file = m.currentIsFile || AnyPresent();
  uint16_t index = 1;
  bool deleted = false;
  do {
    ShortStr name = m.currentName;
    uint16_t found = 0;
    NextPresent(name, found, index);
    if (name.empty()) break;
    if (!file) name.Append(".DIR;*");
    if (NameListUsed() == 0) {
      const ShortStr current = name;
      PromptHostLine(3, ShortStr(file ? "Poistettava tiedosto " : "Poistettava hakemisto "), name,
                     current);
      // An emptied name would leave the host asking for one.
      if (Aborted() || name.empty()) break;
    }
    ClearToEol(1, 3);
    const ShortStr question = Concat({"Tuhotaanko ", name.view(), " (K/E) "});
    WriteTextAt(1, 3, uiAttributes.attrBright, question, 1);
    uint8_t answer = 0;
    do {
      WaitKey(lastKey);
      if (Aborted()) break;
      answer = UpCaseFinnish(uint8_t(lastKey & 0xFF));
      if (answer >= ' ')
        WriteTextAt(uint16_t(question.size() + 1), 3, uiAttributes.attrBright,
                    ShortStr(std::string(1, char(answer))), 1);
    } while (answer != 'K' && answer != 'E');
    if (Aborted()) break;
    if (answer == 'K') {
      RunHostCommand(Command({"Set protection=(owner=rwed) ", name.view()}));
      if (Aborted()) break;
      RunHostCommand(Command({"Delete/NoConfirm ", name.view()}));
      if (Aborted()) break;
      if (found > 0) presentFlags[found - 1] = 0;
      deleted = true;
    }
  } while (index <= NameListUsed());
  SetNameListCursor(index);
  if (Aborted()) return HostStep::kDispatch;
  lastKey = 0;
  if (deleted) return HostStep::kList;
  saved.Restore();
  WaitKey(lastKey);
  return HostStep::kDispatch;
}

HostStep RenameHostFile() {
  SavedScreen saved(3, 1);
  ClearToEol(1, 3);
  lastKey = 0;
  if (m.currentName.empty()) return HostStep::kDispatch;
  const ShortStr name = m.currentName;
  ShortStr newName;
  PromptHostLine(3, ShortStr("Tiedoston uusi nimi "), newName, name);
  if (Aborted()) return HostStep::kDispatch;
  lastKey = 0;
  // Nothing to rename: the prompt is wiped by putting back the saved row, and no new listing is
  // needed.
  if (newName.empty() || newName == name) {
    saved.Restore();
    return HostStep::kDispatch;
  }
  ClearToEol(1, 3);
  // Directory names are shown without .DIR, so both names get it back: OLD and NEW give OLD.DIR
  // and NEW.DIR.
  if (m.currentIsFile)
    RunHostCommand(Command({"RENAME/NoConfirm ", name.view(), " ", newName.view()}));
  else
    RunHostCommand(Command({"RENAME/NoConfirm ", name.view(), ".DIR  ", newName.view(), ".DIR"}));
  if (Aborted()) return HostStep::kDispatch;
  lastKey = 0;
  return HostStep::kList;
}

// Purge removes older versions of the files and keeps the newest. The default *.* covers the whole
// current directory.
HostStep PurgeHostFiles() {
  ShortStr qualifier;
  PromptHostLine(3, ShortStr("Purge-komennon tarkennin "), qualifier, ShortStr("*.*"));
  if (Aborted()) return HostStep::kDispatch;
  ClearToEol(1, 3);
  RunHostCommand(Command({"Purge/NoConfirm ", qualifier.view()}));
  if (Aborted()) return HostStep::kDispatch;
  lastKey = 0;
  return HostStep::kList;
}

HostStep CreateHostDirectory() {
  ShortStr name;
  PromptHostLine(3, ShortStr("Uuden hakemiston nimi "), name, ShortStr());
  if (Aborted()) return HostStep::kDispatch;
  // The leading dot makes the new directory a child of the current one: SUB gives <.SUB>.
  RunHostCommand(Command({"CREATE/DIRECTORY/NoConfirm <.", name.view(), ">"}));
  if (Aborted()) return HostStep::kDispatch;
  lastKey = 0;
  return HostStep::kList;
}

HostStep ChangeHostMask() {
  ShortStr& mask = savedState.hostMask;
  const ShortStr before = mask;
  PromptHostLine(4, ShortStr("Anna uusi maski "), mask, ShortStr("*.*;*"));
  if (Aborted()) {
    mask = before;  // the field gives back its default, not the mask that was in use
    return HostStep::kDispatch;
  }
  // The conversion must come first, because TakeDirectory looks only for VMS delimiters. From
  // [-.SUB]*.TXT the host is sent SET DEFAULT [-.SUB] and the mask kept for listings is *.TXT.
  DosPathToVms(mask, m.homeDir, m.openBracket, m.closeBracket);
  const ShortStr directory = TakeDirectory(mask);
  if (!directory.empty()) RunHostCommand(Command({"SET DEFAULT ", directory.view()}));
  if (Aborted()) return HostStep::kDispatch;
  lastKey = 0;
  return HostStep::kList;
}

HostStep EditHostCommand() {
  ClearToEol(1, 3);
  WriteTextAt(1, 3, uiAttributes.attrBright, "Anna uusi VAXin k\x84sky ", 1);
  const ShortStr initial = savedState.hostCommand;
  // Edited apart from the saved command, so ALT-X leaves that one as it was.
  ShortStr command;
  uint16_t key = 0;
  EditField(command, initial, CharRange(' ', 0xFF), key);
  lastKey = key;
  if (Aborted()) return HostStep::kDispatch;
  savedState.hostCommand = command;
  // Makes MoveHostCursor draw row 3 again with the new command.
  lastKey = kRedrawKey;
  return HostStep::kDispatch;
}

HostStep SwitchDetails() {
  savedState.showDetails = savedState.showDetails ? 0 : 1;
  if (savedState.showDetails) {
    if (!m.listedWithSizes) {
      lastKey = 0;
      return HostStep::kList;
    }
    lastKey = kRedrawKey;
    return HostStep::kDispatch;
  }
  WriteTextAt(1, 25, uiAttributes.attrNormal, RepeatString(ShortStr(" "), 79), 0);
  ShowGridFullNotice();
  lastKey = 0;
  return HostStep::kDispatch;
}

HostStep ShowHostHelp() {
  SavedScreen saved(1, 25);
  uint16_t key = 0;
  do {
    ClearScreen();
    DrawHostFileHelp();
    WaitKey(key);
  } while (key == AltLetterKey('H'));
  saved.Restore();
  lastKey = key;
  return HostStep::kDispatch;
}

namespace {

enum class Typed { kByte, kEnd, kStop };

// The next byte of the file; an ALT or function key stops the display.
Typed NextTypedByte(uint8_t& b, unsigned& sincePoll) {
  for (;;) {
    // The keyboard is looked at whenever no byte is waiting, and after 255 bytes in a row at the
    // latest, so a steady stream cannot shut out the stop key. The caller keeps sincePoll, so the
    // count runs on between calls.
    if (++sincePoll < 256 && SerialTakeByte(b)) return Typed::kByte;
    sincePoll = 0;
    uint16_t key = 0;
    PollKey(key);
    // Ordinary keys have a nonzero low byte; they are read and dropped while the file is running.
    if (key != 0 && (key & 0xFF) == 0) {
      lastKey = key;
      return Typed::kStop;
    }
    if (SerialTakeByte(b)) return Typed::kByte;
  }
}

bool Extended(uint16_t key) { return (key & 0xFF) == 0; }

}  // namespace

HostStep TypeHostFile() {
  if (!OnFile()) {
    lastKey = 0;
    return HostStep::kDispatch;
  }
  const ShortStr name = m.currentName;
  SavedScreen saved(1, 25);
  ClearScreen();
  SendHostCommand(Command({"Type/nopage ", name.view()}));
  bool ended = false, stopped = Aborted();
  unsigned sincePoll = 0;
  while (!stopped) {
    ClearScreen();
    bool pageFull = false;
    while (!ended && !stopped && !pageFull) {
      uint8_t b = 0;
      Typed got = NextTypedByte(b, sincePoll);
      if (got == Typed::kStop) {
        stopped = true;
        break;
      }
      uint16_t x, y;
      GetCursor(x, y);
      if (b == 0) {
        ended = true;
      } else if (b == '\r') {
        MoveCursorTo(1, y);
      } else if (b == '\n') {
        MoveCursorTo(1, uint16_t(y + 1));
      } else if (b < 32) {
        WriteTextAt(0, 0, uiAttributes.attrBright, ShortStr(std::string(1, char(b + 64))), 1);
      } else if (b >= 128 && b < 160) {
        WriteTextAt(0, 0, uiAttributes.attrReverse, ShortStr(std::string(1, char(b - 64))), 1);
      } else {
        FeedChar(b);
      }
      // 23 lines make a page, and so do the rows that a long line wraps over.
      GetCursor(x, y);
      pageFull = y >= 24;
    }
    if (stopped) break;
    WriteTextAt(2, 25, uiAttributes.attrReverse,
                Concat({"  ALT-jotakin = loppu, v\x84lily\x94nti jatkaa  ",
                        " Tiedosto: ", name.view(), "  "}),
                0);
    if (ended) WriteTextAt(1, 25, uiAttributes.attrReverse, " [End Of File] ", 0);
    WaitKey(lastKey);
    if (Extended(lastKey) || ended) break;
  }
  InterruptHost();
  saved.Restore();
  // The key that ended the display is no command of the manager (RETURN would choose the
  // file); only ALT-X goes on out.
  if (!Aborted()) lastKey = 0;
  return HostStep::kDispatch;
}
