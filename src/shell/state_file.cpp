#include "shell/state_file.h"

#include <cstring>

#include "terminal/scrollback.h"

namespace {

// Offsets inside the engine's saved work bytes that address the screen; a block from
// outside with these out of range would move the cursor or the region off the screen.
constexpr int kWorkRullausAlku = 42, kWorkRullausLoppu = 43;
constexpr int kWorkKursoriX = 44, kWorkKursoriY = 45;
constexpr int kWorkSavedX = 49, kWorkSavedY = 50;

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

template <int N>
bool LengthFits(const PStr<N>& s) {
  return s.len <= N;
}

bool EngineBlockSound(const EngineStateBlock& block) {
  // A length byte above 162 is a block the engine ignores; accept it as it stands.
  if (block.bytes[0] > 162) return true;
  const uint8_t* w = block.bytes + 1;
  return InRange(w[kWorkRullausAlku], 1, 24) && InRange(w[kWorkRullausLoppu], 1, 24) &&
         w[kWorkRullausAlku] <= w[kWorkRullausLoppu] && InRange(w[kWorkKursoriX], 1, 80) &&
         InRange(w[kWorkKursoriY], 1, 25) && InRange(w[kWorkSavedX], 1, 80) &&
         InRange(w[kWorkSavedY], 1, 24);
}

bool RecordSound(const SavedState& s) {
  if (!(s.stateSignature == std::string_view(kStateSignature))) return false;
  // Every string of the record is a ShortStr except the names of NameList.
  for (const auto& name : s.nameList)
    if (!LengthFits(name)) return false;
  if (!InRange(int16_t(s.nameListCount), -1, kNameListSize)) return false;
  if (!InRange(uint16_t(s.nameListIndex), 0, kNameListSize)) return false;
  if (!InRange(int16_t(s.terminalType), -1, 3)) return false;
  if (!InRange(uint16_t(s.screenCount), 0, kRingScreensMax)) return false;
  if (!InRange(uint16_t(s.sendMode), 0, 3)) return false;
  if (!InRange(uint16_t(s.storedPrintFirstRow), 0, 24)) return false;
  if (!InRange(uint16_t(s.storedPrintLastRow), 0, 24)) return false;
  if (!InRange(uint16_t(s.serialPort), 1, 4)) return false;
  if (!InRange(s.debugLineChange, 0, 2) || !InRange(s.debugKeyboard, 0, 1)) return false;
  if (!InRange(s.conversionMode, '0', '5')) return false;
  return EngineBlockSound(s.engineState);
}

}  // namespace

bool CheckStateFile(const uint8_t* data, size_t size, SavedState& record, int& screenCount) {
  if (size < size_t(kSavedStateSize)) return false;
  SavedState candidate;
  std::memcpy(&candidate, data, kSavedStateSize);
  if (!RecordSound(candidate)) return false;
  int count = candidate.screenCount;
  if (size < size_t(kSavedStateSize) + size_t(count) * kScreenBytes) return false;
  record = candidate;
  screenCount = count;
  return true;
}

std::vector<uint8_t> EncodeStateFile(int count) {
  savedState.stateSignature = kStateSignature;
  if (count < 0) count = 0;
  if (count > kRingScreensMax) count = kRingScreensMax;
  if (count > 0 && !scrollbackEnabled) count = 1;
  savedState.screenCount = uint16_t(count);
  std::vector<uint8_t> out(size_t(kSavedStateSize) + size_t(count) * kScreenBytes);
  std::memcpy(out.data(), &savedState, kSavedStateSize);
  // The count screens that end with the one at ringPos, oldest first.
  uint16_t from = uint16_t(ringPos + kScreenBytes - count * kScreenBytes);
  RingRead(from, out.data() + kSavedStateSize, count * kScreenBytes);
  return out;
}
