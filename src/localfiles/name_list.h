// NameList: the shared list of marked file names. The names, nameListCount and
// nameListIndex live in savedState (they survive in the state file); the present flags,
// the sum of the marked sizes and the pending "mark everything" are of the running program.
// The local and the host file managers both mark with these routines, and the commands
// that go through the list (copy, delete, the Kermit transfers) move its cursor with them:
// nothing else writes the count or the cursor.
#pragma once
#include <cstdint>

#include "common/pstr.h"
#include "core/saved_state.h"

// presentFlags[i] is 1 when savedState.nameList[i] (entry i + 1) is in the directory shown.
extern uint8_t presentFlags[kNameListSize];
extern uint32_t selectedBytes;         // sizes of the marked files seen in the directory shown
extern bool selectAllPending;          // ALT-A: the next listing marks every file it lists
extern ShortStr copySourceDirectory;   // where a pending copy takes its files from
extern ShortStr currentDirectoryText;  // the directory of the last listing

// The names in use: nameListCount, never below 0 nor above the list's size.
int NameListUsed();
// Entry i (1-based) of NameList.
ShortStr NameListEntry(int i);
// No name is in the list. A list set aside (SuspendedNameList) is not empty.
bool NameListEmpty();
// A command takes its names from the list: it has names and is not set aside.
bool NameListInUse();

// Forgets every name (the entries keep their bytes; the count is 0).
void ClearNameList();
// The first start of the program: no names, the cursor at 0 and every entry empty.
void ResetNameList();
// Puts name after the last entry; returns its entry number, 0 when the list is full.
int AppendToNameList(const ShortStr& name);
// Takes entry i (1-based) out; the later entries and their present flags move up. An i
// outside the list changes nothing.
void RemoveFromNameList(int i);
// A receive that records the names of the files it brings writes each name after the last
// entry as the file's header comes, and counts it only once the file is complete.
void StageNextName(const ShortStr& name);
void CommitStagedName();

// The cursor (nameListIndex): the entry, 1-based, that a command going through the list
// is at. It stands past the last entry when the command is through.
int NameListCursor();
void SetNameListCursor(int i);
void RewindNameList();        // to entry 1
void AdvanceNameList();       // to the next entry
bool NameListCursorInList();  // the cursor has not passed the last entry
ShortStr NameListAtCursor();  // the entry at the cursor

// ALT-V sends a file named on row 25: while this lives the list is set aside, neither used
// nor changed by the command (the count is -1 in the meantime, as the state file knows it),
// and afterwards it is back as it was.
class SuspendedNameList {
 public:
  SuspendedNameList();
  ~SuspendedNameList();
  SuspendedNameList(const SuspendedNameList&) = delete;
  SuspendedNameList& operator=(const SuspendedNameList&) = delete;

 private:
  int16_t setAsideCount;
};

// Marks an unmarked entry (markAttribute not attrBrightUnderline) or unmarks a marked one.
// lastKey becomes 0, or Right when the mark changed. allowed: the entry is a file.
void ToggleMark(const ShortStr& name, bool allowed, uint32_t size, uint8_t& markAttribute);
// For an entry being drawn: its attribute (attrBrightUnderline when marked, else
// attrBright); a marked name becomes present and its size counts.
void MarkIfListed(const ShortStr& name, uint8_t& markAttribute, uint32_t size);
// Before a listing: nothing present, nothing counted; copySourceDirectory empties unless a
// copy is pending.
void ClearPresentFlags();
bool AnyPresent();
// Keeps only the present names, in their order.
void CompactNameList();
// From index on, the first present name (found = its position, 0 when none: name is left
// alone); index moves past it to the next present name or beyond the count.
void NextPresent(ShortStr& name, uint16_t& found, uint16_t& index);
