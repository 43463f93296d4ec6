/*
 * Keeps the marked names in an array inside savedState and, slot for slot, flags telling which of
 * them the current listing has shown. ClearPresentFlags has to run before a listing and
 * MarkIfListed for each entry drawn; together they rebuild the flags and selectedBytes, which
 * ToggleMark then adjusts as marks change. A command can afterwards shrink the list to the flagged
 * names with CompactNameList, or step over the others with NextPresent. Reads are bounded by
 * NameListUsed, so a stale flag past the count has no effect on them.
 */
#include "localfiles/name_list.h"

#include <cstring>

#include "core/ui.h"
#include "localfiles/names.h"
#include "platform/keys.h"

uint8_t presentFlags[kNameListSize];
uint32_t selectedBytes = 0;
bool selectAllPending = false;
ShortStr copySourceDirectory;
ShortStr currentDirectoryText;

namespace {

// Names are compared whole, so trailing blanks have to go before a name is stored or looked up.
ShortStr Trimmed(const ShortStr& name) {
  ShortStr t = name;
  TrimRight(t);
  return t;
}

// The first entry (1-based) equal to name, 0 when none.
int FindName(const ShortStr& name) {
  for (int i = 1; i <= NameListUsed(); ++i)
    if (savedState.nameList[i - 1].view() == name.view()) return i;
  return 0;
}

// The count while the list is set aside.
constexpr int16_t kSetAside = -1;

}  // namespace

int NameListUsed() {
  int n = savedState.nameListCount;
  return n < 0 ? 0 : n > kNameListSize ? kNameListSize : n;
}

ShortStr NameListEntry(int i) {
  if (i < 1 || i > kNameListSize) return {};
  return ShortStr(savedState.nameList[i - 1].view());
}

bool NameListEmpty() { return savedState.nameListCount == 0; }

bool NameListInUse() { return savedState.nameListCount > 0; }

void ClearNameList() { savedState.nameListCount = 0; }

void ResetNameList() {
  savedState.nameListCount = 0;
  savedState.nameListIndex = 0;
  for (auto& name : savedState.nameList) name.clear();
}

// The present flag of the new slot is left as it was; ToggleMark sets it after the call.
int AppendToNameList(const ShortStr& name) {
  const int used = NameListUsed();
  if (used >= kNameListSize) return 0;
  savedState.nameList[used] = PStr<kNameListNameLen>(name.view());
  savedState.nameListCount = int16_t(used + 1);
  return used + 1;
}

void RemoveFromNameList(int i) {
  const int used = NameListUsed();
  if (i < 1 || i > used) return;
  // With 5 names and i = 2, entries 3, 4 and 5 move to 2, 3 and 4, and the flag of slot 5 is
  // cleared. The cursor is not adjusted.
  for (int k = i; k < used; ++k) {
    savedState.nameList[k - 1] = savedState.nameList[k];
    presentFlags[k - 1] = presentFlags[k];
  }
  presentFlags[used - 1] = 0;
  savedState.nameListCount = int16_t(used - 1);
}

// The name goes into the slot just past the counted ones, so staging again before CommitStagedName
// overwrites it and an incomplete file leaves no entry. A full list or one set aside ignores both
// calls.
void StageNextName(const ShortStr& name) {
  const int16_t count = savedState.nameListCount;
  if (count >= 0 && count < kNameListSize)
    savedState.nameList[count] = PStr<kNameListNameLen>(name.view());
}

void CommitStagedName() {
  const int16_t count = savedState.nameListCount;
  if (count >= 0 && count < kNameListSize) savedState.nameListCount = int16_t(count + 1);
}

int NameListCursor() { return savedState.nameListIndex; }

void SetNameListCursor(int i) {
  // One past a full list must stay reachable, or NameListCursorInList could never turn false there
  // and a walk would not end.
  savedState.nameListIndex = uint16_t(i < 0 ? 0 : i > kNameListSize + 1 ? kNameListSize + 1 : i);
}

void RewindNameList() { savedState.nameListIndex = 1; }

void AdvanceNameList() { SetNameListCursor(NameListCursor() + 1); }

// Only the upper end is tested: cursor 0 passes too, and NameListAtCursor then returns an empty
// name.
bool NameListCursorInList() { return NameListCursor() <= NameListUsed(); }

ShortStr NameListAtCursor() { return NameListEntry(NameListCursor()); }

// A negative count makes NameListUsed return 0 and turns StageNextName and CommitStagedName into
// no-ops.
SuspendedNameList::SuspendedNameList() : setAsideCount(savedState.nameListCount) {
  savedState.nameListCount = kSetAside;
}

SuspendedNameList::~SuspendedNameList() { savedState.nameListCount = setAsideCount; }

void ToggleMark(const ShortStr& name, bool allowed, uint32_t size, uint8_t& markAttribute) {
  lastKey = 0;
  if (!allowed) return;
  ShortStr trimmed = Trimmed(name);
  if (markAttribute != uiAttributes.attrBrightUnderline) {
    // While a copy is pending no name can be added, but unmarking still works.
    if (copyPending) return;
    const int entry = AppendToNameList(trimmed);
    if (entry == 0) return;
    presentFlags[entry - 1] = 1;
    selectedBytes += size;
    markAttribute = uiAttributes.attrBrightUnderline;
  } else {
    if (int i = FindName(trimmed)) RemoveFromNameList(i);
    selectedBytes -= size;
    markAttribute = uiAttributes.attrBright;
  }
  lastKey = kKeyRight;
}

void MarkIfListed(const ShortStr& name, uint8_t& markAttribute, uint32_t size) {
  if (selectAllPending) {
    uint8_t unmarked = uiAttributes.attrBright;
    // Size 0 is passed because the loop below finds the new name and adds its size; passing size
    // here would count it twice.
    ToggleMark(name, true, 0, unmarked);
  }
  markAttribute = uiAttributes.attrBright;
  ShortStr trimmed = Trimmed(name);
  for (int i = 1; i <= NameListUsed(); ++i) {
    if (savedState.nameList[i - 1].view() == trimmed.view()) {
      presentFlags[i - 1] = 1;
      selectedBytes += size;
      markAttribute = uiAttributes.attrBrightUnderline;
      break;
    }
  }
}

void ClearPresentFlags() {
  std::memset(presentFlags, 0, sizeof presentFlags);
  // The sum is of the marked files in the directory about to be listed.
  selectedBytes = 0;
  if (!copyPending) copySourceDirectory.clear();
}

bool AnyPresent() {
  for (int i = 0; i < NameListUsed(); ++i)
    if (presentFlags[i]) return true;
  return false;
}

void CompactNameList() {
  int kept = 0;
  for (int i = 0; i < NameListUsed(); ++i) {
    if (!presentFlags[i]) continue;
    // kept never exceeds i, so copying in place cannot overwrite a name not yet examined. Flags 1,
    // 0, 1 leave entries 1 and 3 as 1 and 2, with a count of 2.
    savedState.nameList[kept] = savedState.nameList[i];
    presentFlags[kept++] = 1;
  }
  for (int i = kept; i < kNameListSize; ++i) presentFlags[i] = 0;
  savedState.nameListCount = int16_t(kept);
}

// With flags 0, 1, 0, 1 and index 1, the calls give found 2 with index 4, then found 4 with index
// 5, then found 0. An index of 0 starts at entry 1.
void NextPresent(ShortStr& name, uint16_t& found, uint16_t& index) {
  int used = NameListUsed();
  int i = index < 1 ? 1 : index;
  while (i <= used && !presentFlags[i - 1]) ++i;
  if (i > used) {
    found = 0;
    index = uint16_t(used + 1);
    return;
  }
  name = NameListEntry(i);
  found = uint16_t(i);
  ++i;
  while (i <= used && !presentFlags[i - 1]) ++i;
  index = uint16_t(i);
}
