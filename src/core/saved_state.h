// The program's working state: SavedState, the 10,271-byte record that the state file
// stores, with the settings kept outside it and the program-wide variables of the shell.
//
// The record is byte-exact on every platform: integers are little-endian byte pairs (Le16,
// Le32) and strings have their full declared size, so the struct can be written and read
// as it stands. Its alignment is 1; nothing outside may take a uint16_t& into it. The four
// host words that the engine writes through references (printRequest ... noLocalEcho)
// therefore live outside the record as ordinary variables; the record holds their stored
// copies, which StoreLiveWords and LoadLiveWords move just before the record is written and
// just after one is taken. hostXoff, kept by the line's reader, is stored the same way by
// the state file's code (storedHostXoff).
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "common/pstr.h"
#include "engine/engine.h"

// A 16- or 32-bit integer kept as little-endian bytes at any offset.
template <typename T>
struct LeInt {
  using value_type = T;
  uint8_t b[sizeof(T)] = {};
  LeInt() = default;
  LeInt(T v) { *this = v; }
  LeInt& operator=(T v) {
    using U = std::make_unsigned_t<T>;
    U u = U(v);
    for (size_t i = 0; i < sizeof(T); ++i) b[i] = uint8_t(u >> (8 * i));
    return *this;
  }
  operator T() const {
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u = U(u | U(U(b[i]) << (8 * i)));
    return T(u);
  }
  LeInt& operator+=(T v) { return *this = T(T(*this) + v); }
  LeInt& operator-=(T v) { return *this = T(T(*this) - v); }
  LeInt& operator++() { return *this += 1; }
  LeInt& operator--() { return *this -= 1; }
};
using Le16 = LeInt<uint16_t>;
using LeS16 = LeInt<int16_t>;
using Le32 = LeInt<uint32_t>;

constexpr int kNameListSize = 105;  // entries of NameList
constexpr int kNameListNameLen = 50;
constexpr int kSavedStateSize = 10271;
constexpr int kScreenImageBytes = 3840;  // 24 rows x 80 cells x 2 bytes
// The signature that marks a state file as this program's.
inline constexpr const char* kStateSignature = "ZANTO parametrit";

struct SavedState {
  Le16 screenCount;  // screen images that follow the record in the file
  ShortStr ownPc;    // the own conversion pair, PC side
  ShortStr ownHost;
  ShortStr pairPc;  // the pair in force
  ShortStr pairHost;
  // Settings (line).
  Le16 lineSpeed;
  Le16 dataBits;
  Le16 stopBits;
  uint8_t parity;  // 'N', 'E', 'O', 'M', 'S'
  // Stored copies of the live host words (see the top of this file).
  Le16 storedPrintRequest;
  Le16 storedPrintFirstRow;
  Le16 storedPrintLastRow;
  Le16 storedNoLocalEcho;
  uint8_t usAscii;
  uint8_t localMode;
  EngineStateBlock engineState;  // bytes 1..17 are the ATRIB.ZNT bytes
  uint8_t unused1206[93];
  uint8_t storedHostXoff;
  ShortStr printerBuffer;
  // The four transfer masks of the Kermit commands.
  ShortStr lastSendMask;
  ShortStr lastSendTarget;
  ShortStr lastGetName;
  ShortStr lastGetTarget;
  Le16 nameSource;
  uint8_t showDetails;
  ShortStr localMask;
  ShortStr hostMask;
  ShortStr hostCommand;
  Le16 nameListIndex;
  LeS16 nameListCount;  // -1 while ALT-V sends: the list is neither used nor changed
  PStr<kNameListNameLen> nameList[kNameListSize];  // entries 1..105 are nameList[0..104]
  LeS16 terminalType;  // -1 not in terminal mode; 0..3 the terminal type
  uint8_t sending;
  uint8_t sendOpen;
  uint8_t captureAll;
  uint8_t captureAsShown;
  uint8_t capturing;
  uint8_t captureOpen;
  ShortStr sendName;
  ShortStr captureName;
  Le16 sendMode;
  uint8_t waitingForLf;
  Le32 sendFilePos;
  Le16 scrollMode;
  uint8_t conversionMode;   // '0'..'5'
  ShortStr kermitSendName;  // the name last given to ALT-V
  ShortStr stateSignature;
  uint8_t hostType;   // 0 VAX, 1 other
  uint8_t startMark;  // set to 1 at start-up; read by nothing
  uint8_t debugLineChange;
  uint8_t debugKeyboard;
  uint8_t debugAfterCr;  // written by the debug displays; read by nothing
  ShortStr cutCharacters;
  ShortStr backupMask;
  Le16 serialPort;  // 1..4
};

static_assert(alignof(SavedState) == 1);
static_assert(sizeof(SavedState) == kSavedStateSize);
static_assert(sizeof(EngineStateBlock) == 163);
static_assert(offsetof(SavedState, screenCount) == 0);
static_assert(offsetof(SavedState, ownPc) == 2);
static_assert(offsetof(SavedState, ownHost) == 258);
static_assert(offsetof(SavedState, pairPc) == 514);
static_assert(offsetof(SavedState, pairHost) == 770);
static_assert(offsetof(SavedState, lineSpeed) == 1026);
static_assert(offsetof(SavedState, dataBits) == 1028);
static_assert(offsetof(SavedState, stopBits) == 1030);
static_assert(offsetof(SavedState, parity) == 1032);
static_assert(offsetof(SavedState, storedPrintRequest) == 1033);
static_assert(offsetof(SavedState, storedPrintFirstRow) == 1035);
static_assert(offsetof(SavedState, storedPrintLastRow) == 1037);
static_assert(offsetof(SavedState, storedNoLocalEcho) == 1039);
static_assert(offsetof(SavedState, usAscii) == 1041);
static_assert(offsetof(SavedState, localMode) == 1042);
static_assert(offsetof(SavedState, engineState) == 1043);
static_assert(offsetof(SavedState, unused1206) == 1206);
static_assert(offsetof(SavedState, storedHostXoff) == 1299);
static_assert(offsetof(SavedState, printerBuffer) == 1300);
static_assert(offsetof(SavedState, lastSendMask) == 1556);
static_assert(offsetof(SavedState, lastSendTarget) == 1812);
static_assert(offsetof(SavedState, lastGetName) == 2068);
static_assert(offsetof(SavedState, lastGetTarget) == 2324);
static_assert(offsetof(SavedState, nameSource) == 2580);
static_assert(offsetof(SavedState, showDetails) == 2582);
static_assert(offsetof(SavedState, localMask) == 2583);
static_assert(offsetof(SavedState, hostMask) == 2839);
static_assert(offsetof(SavedState, hostCommand) == 3095);
static_assert(offsetof(SavedState, nameListIndex) == 3351);
static_assert(offsetof(SavedState, nameListCount) == 3353);
static_assert(offsetof(SavedState, nameList) == 3355);
static_assert(sizeof(SavedState::nameList) == 5355);
static_assert(offsetof(SavedState, terminalType) == 8710);
static_assert(offsetof(SavedState, sending) == 8712);
static_assert(offsetof(SavedState, sendOpen) == 8713);
static_assert(offsetof(SavedState, captureAll) == 8714);
static_assert(offsetof(SavedState, captureAsShown) == 8715);
static_assert(offsetof(SavedState, capturing) == 8716);
static_assert(offsetof(SavedState, captureOpen) == 8717);
static_assert(offsetof(SavedState, sendName) == 8718);
static_assert(offsetof(SavedState, captureName) == 8974);
static_assert(offsetof(SavedState, sendMode) == 9230);
static_assert(offsetof(SavedState, waitingForLf) == 9232);
static_assert(offsetof(SavedState, sendFilePos) == 9233);
static_assert(offsetof(SavedState, scrollMode) == 9237);
static_assert(offsetof(SavedState, conversionMode) == 9239);
static_assert(offsetof(SavedState, kermitSendName) == 9240);
static_assert(offsetof(SavedState, stateSignature) == 9496);
static_assert(offsetof(SavedState, hostType) == 9752);
static_assert(offsetof(SavedState, startMark) == 9753);
static_assert(offsetof(SavedState, debugLineChange) == 9754);
static_assert(offsetof(SavedState, debugKeyboard) == 9755);
static_assert(offsetof(SavedState, debugAfterCr) == 9756);
static_assert(offsetof(SavedState, cutCharacters) == 9757);
static_assert(offsetof(SavedState, backupMask) == 10013);
static_assert(offsetof(SavedState, serialPort) == 10269);

// The one program-wide instance. Its settings fields (lineSpeed ... serialPort) are the
// Settings record of the option string.
extern SavedState savedState;

// Settings that are not in the record; they always come from the option sources.
extern uint16_t screensToKeep;    // 0..17
extern ShortStr stateFileName;    // empty: no state file
extern ShortStr homeDirectory;    // ends in "\" or ":"
extern ShortStr optionsFileName;  // empty stops the options-file chain

// The live host words, installed in the engine with SetHostVariables.
extern uint16_t printRequest;
extern uint16_t printFirstRow;
extern uint16_t printLastRow;
extern uint16_t noLocalEcho;  // also the e option's setting

// Program-wide variables of the shell.
extern uint8_t quitFlag;  // set by the engine's key readers on ALT-Z
inline LeS16& terminalType = savedState.terminalType;
extern ShortStr startDirectory;  // the current directory read at start-up or by "="
extern uint8_t lastMenuKey;      // initially a blank
extern bool copyPending;         // a file manager's copy waits for its target directory
// "SUOMI-ASCII" or "USA-ASCII": the 7-bit set chosen, for the status line and the settings
// menu (set with the engine's set by SelectAlphabet, shell/startup.h).
extern ShortStr alphabetText;

// Copies the live host words into the record, before it is written.
void StoreLiveWords();
// Takes the live host words back from a record just accepted (the state file was read).
void LoadLiveWords();
// The start values: the record zeroed, the settings outside it and the program-wide
// variables as at load (InitShellUnit, shell/startup.h, adds the shell's own).
void InitSavedState();
