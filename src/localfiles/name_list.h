// NameList: the shared list of marked file names. The names, nameListCount and
// nameListIndex live in savedState (they survive in the state file); the present flags,
// the sum of the marked sizes and the pending "mark everything" are of the running program.
// The local and the host file managers both mark with these routines.
#pragma once
#include <cstdint>

#include "common/pstr.h"
#include "core/saved_state.h"

// presentFlags[i] is 1 when savedState.nameList[i] (entry i + 1) is in the directory shown.
extern uint8_t presentFlags[kNameListSize];
extern uint32_t selectedBytes;   // sizes of the marked files seen in the directory shown
extern bool selectAllPending;    // ALT-A: the next listing marks every file it lists
extern ShortStr copySourceDirectory;   // where a pending copy takes its files from
extern ShortStr currentDirectoryText;  // the directory of the last listing

// The names in use: nameListCount, never below 0 nor above the list's size.
int NameListUsed();
// Entry i (1-based) of NameList.
ShortStr NameListEntry(int i);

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
