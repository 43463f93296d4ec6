#include "core/saved_state.h"

SavedState savedState;
uint16_t screensToKeep = 0;
ShortStr stateFileName;
ShortStr homeDirectory;
ShortStr optionsFileName;
uint16_t printRequest = 0;
uint16_t printFirstRow = 0;
uint16_t printLastRow = 0;
uint16_t noLocalEcho = 0;
uint8_t quitFlag = 0;
ShortStr startDirectory;
uint8_t lastMenuKey = ' ';
bool copyPending = false;
ShortStr alphabetText;

void StoreLiveWords() {
  savedState.storedPrintRequest = printRequest;
  savedState.storedPrintFirstRow = printFirstRow;
  savedState.storedPrintLastRow = printLastRow;
  savedState.storedNoLocalEcho = noLocalEcho;
}

void LoadLiveWords() {
  printRequest = savedState.storedPrintRequest;
  printFirstRow = savedState.storedPrintFirstRow;
  printLastRow = savedState.storedPrintLastRow;
  noLocalEcho = savedState.storedNoLocalEcho;
}

void InitSavedState() {
  savedState = SavedState{};
  screensToKeep = 0;
  stateFileName.clear();
  homeDirectory.clear();
  optionsFileName.clear();
  printRequest = printFirstRow = printLastRow = noLocalEcho = 0;
  quitFlag = 0;
  startDirectory.clear();
  lastMenuKey = ' ';
  copyPending = false;
  alphabetText.clear();
}
