// The state file: the SavedState record followed by the last screens of the scrollback
// ring. It carries the whole working state from one run to the next.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/saved_state.h"

// The notice shown when a state file cannot be taken.
inline constexpr const char* kStateNotTakenNotice =
    " Talletus ei onnistunut!  Jatka painamalla jotakin !";

// Checks the bytes of a whole state file: size, signature, every length byte, count and
// index of the record, and the screen bytes its count promises. On success record holds
// the record and screenCount the images that follow it (at data + kSavedStateSize).
bool CheckStateFile(const uint8_t* data, size_t size, SavedState& record, int& screenCount);
// The bytes WriteStateFile stores: the record with the signature and the count set, and
// count screens of the ring ending with the one at ringPos.
std::vector<uint8_t> EncodeStateFile(int count);
// Takes the bytes of a state file as the program's state: the record, the screens into the
// ring with ringPos at the last one. false, and nothing changed, when CheckStateFile refuses.
bool TakeStateFile(const uint8_t* data, size_t size);

// Where the state is read from and written back to: stateFileName found through
// homeDirectory as it is read, taken once as a path on the disk, so that the directories
// the file managers go to later do not move it. A name changed in the settings menu is
// found again from where the program is then.
struct StateFileTarget {
  ShortStr name;       // the stateFileName the path was found for
  std::string path;    // the host path; empty when the name leads nowhere
  uint16_t error = 0;  // the DOS error number then
};
extern StateFileTarget stateFileTarget;
void ResolveStateFile();

// StartUp: reads stateFileName (found through homeDirectory). A missing, foreign or damaged
// file shows the notice, leaves the program's state as it was and applies the start values;
// false then.
bool ReadStateFile();
// ShutDown: writes the state to a temporary file beside the target and renames it over the
// old one, so a failed write never destroys the previous state. A file there that is not a
// state file (another signature, or too short to hold one) is never written over. The
// screen stays silent; what went wrong and where the state was to go wait for stderr
// (TellAfterExit). false when nothing was written.
bool WriteStateFile();
// Whether bytes read from the start of a file are those of a state file.
bool LooksLikeStateFile(const uint8_t* data, size_t size);
// The start values when no state was taken (the file managers' masks, NameList, the send
// and capture files, the own pair, the terminal mode's status line).
void ApplyStateStartValues();
