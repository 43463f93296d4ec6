#include "kermit/commands.h"

#include "engine/engine.h"
#include "kermit/host_kermit.h"
#include "kermit/transfer.h"
#include "localfiles/dosfs/dosfs.h"
#include "localfiles/file_ops.h"
#include "localfiles/names.h"
#include "platform/keys.h"
#include "serial/serial.h"
#include "shell/saved_state.h"
#include "shell/ui.h"

const char* const kSendingFile = "L\x84hetet\x84\x84n tiedosto     : ";
const char* const kRemoteName = "Siirretyn tiedoston nimi";
const char* const kGettingFile = "Haetaan tiedosto           : ";

namespace {

constexpr int kBetweenRequestsMs = 200;
constexpr int kBeforeCtrlYMs = 500;

const char* const kFinalMessage = "            VALMISTA TULI                         ";

ShortStr Join(const char* a, const ShortStr& b) {
  ShortStr s(a);
  s.Append(b.view());
  return s;
}

// Sends every file that one name or mask finds. false: it found no file to send.
bool SendMatching(const ShortStr& name, const ShortStr& templ) {
  ShortStr drive, directory, mask;
  uint8_t delimiter;
  SplitPathAuto(name, drive, directory, mask, delimiter);
  ShortStr dir = drive;
  dir.Append(directory.view());
  bool any = false;
  DosSearch search;
  for (uint16_t error = DosFindFirst(name, kAttrArchive, search);
       error == kDosOk && lastKey != kKeyAltX; error = DosFindNext(search)) {
    const FileEntry& entry = search.entry;
    if (entry.attr & kAttrDirectory) continue;
    any = true;
    ShortStr remoteName;
    ApplyMask(ShortStr(entry.name), templ, 50, 30, remoteName);
    ShowTransferStats();
    ShortStr local = dir;
    local.Append(entry.name.view());
    WriteTextAt(1, 3, uiAttributes.attrBright, Join(kSendingFile, local), 0);
    ShortStr remoteLine(kRemoteName);
    remoteLine.Append(": ");
    remoteLine.Append(remoteName.view());
    WriteTextAt(1, 4, uiAttributes.attrBright, remoteLine, 0);
    bool failed = false;
    OpenBufferedRead(transferFile, local, failed);
    if (failed) {
      savedState.nameListIndex = uint16_t(savedState.nameListIndex + 1);
      transferCounts.failed++;
      if (fileResultReport) fileResultReport(local, 0, kKermitAborted);
      continue;
    }
    transferFileOpen = true;
    transferFileName = local;
    KermitStatus status;
    SendOneFile(transferFile, remoteName, status);
    // A file read for sending is closed as such; FinishFile closes what was written.
    CloseBufferedRead(transferFile);
    transferFileOpen = false;
    FinishFile(status, true);
  }
  return any;
}

void RemoveNameListEntry(int index) {
  int16_t count = savedState.nameListCount;
  for (int i = index; i < count; i++) savedState.nameList[i - 1] = savedState.nameList[i];
  if (count > 0) savedState.nameListCount = int16_t(count - 1);
}

}  // namespace

void RunSendFiles(const ShortStr& fileType, ShortStr name, ShortStr templ) {
  KermitStatus status;
  StartHostKermit(fileType, status);
  if (status != 0) return;
  const bool listMode = savedState.nameListCount > 0;
  savedState.nameListIndex = 1;
  do {
    if (listMode) name = savedState.nameList[savedState.nameListIndex - 1];
    for (;;) {
      if (!name.empty() && !SendMatching(name, templ) && listMode) {
        // A marked name that finds no file any more stays in the list as failed.
        savedState.nameListIndex = uint16_t(savedState.nameListIndex + 1);
        transferCounts.failed++;
      }
      bool done;
      NextNameFromFile(name, templ, done);
      if (done || lastKey == kKeyAltX) break;
    }
  } while (savedState.nameListIndex <= savedState.nameListCount && lastKey != kKeyAltX);
  EndTransfer(ShortStr(kFinalMessage));
}

void BeginGetFiles(const ShortStr& name) {
  ClearScreen();
  lastKey = 0;
  if (savedState.nameListCount == 0) {
    WriteTextAt(1, 3, uiAttributes.attrBright, Join(kGettingFile, name), 0);
    if (!useRequestedName) recordReceivedNames = true;
  } else {
    recordReceivedNames = false;
  }
}

void RunGetFiles(const ShortStr& fileType, ShortStr name, ShortStr templ) {
  KermitStatus status;
  StartHostKermit(fileType, status);
  if (status != 0) return;
  const bool listMode = savedState.nameListCount > 0;
  savedState.nameListIndex = 1;
  char state = 'I';  // only the first request of a command starts with the Initialize
  do {
    if (listMode) name = savedState.nameList[savedState.nameListIndex - 1];
    for (;;) {
      if (!name.empty()) {
        ReceiveFromServer(state, name, templ, status);
        state = 'R';
        // The server drops a request that comes while it goes back to wait for one.
        KermitPause(kBetweenRequestsMs);
        if (recordReceivedNames) {
          // The received files were counted and recorded one by one; the request itself
          // neither removes a name nor counts again.
          if (status != 0) transferCounts.failed++;
          FinishFile(status, false);
        } else {
          FinishFile(status, true);
        }
      }
      bool done;
      NextNameFromFile(name, templ, done);
      if (done || lastKey == kKeyAltX) break;
    }
  } while (savedState.nameListIndex <= savedState.nameListCount && !recordReceivedNames &&
           lastKey != kKeyAltX);
  EndTransfer(ShortStr(kFinalMessage));
}

void RunReceiveFiles(const ShortStr& fileType, const ShortStr& templ) {
  KermitStatus status;
  StartHostKermit(fileType, status);
  if (status != 0) return;
  ReceiveFromSender(templ, status);
  if (status != 0) transferCounts.failed++;
  FinishFile(status, false);
  EndTransfer(ShortStr(kFinalMessage));
}

void FinishFile(KermitStatus status, bool listMode) {
  if (transferFileOpen) {
    bool failed = false;
    CloseBufferedWrite(transferFile, failed);
    transferFileOpen = false;
  }
  if (status != 0) {
    if (listMode) {
      savedState.nameListIndex = uint16_t(savedState.nameListIndex + 1);
      transferCounts.failed++;
    }
    if (status == kKermitAltX) lastKey = kKeyAltX;
    if (lastKey != kKeyAltX) {
      SetCursorShape(8, 7);
      NotSucceededNotice();
      uint16_t key;
      do {
        WaitKey(key);
      } while (key != kKeyEsc && key != kKeyAltX);
      lastKey = key;
      ClearToEol(1, 10);
    }
  } else if (listMode) {
    RemoveNameListEntry(savedState.nameListIndex);
    transferCounts.transferred++;
  }
}

void EndTransfer(const ShortStr& message) {
  if (savedState.hostType == kHostVax) {
    KermitStatus status = KermitStatus(lastKey);
    FinishServer(status);
    lastKey = uint16_t(status);
    FinishFile(status, false);
  }
  FeedString(ShortStr("\a\a"));
  if (lastKey != kKeyAltX) WriteTextAt(1, 25, uiAttributes.attrReverse, message, 0);
  KermitPause(kBeforeCtrlYMs);
  SerialFlushInput();
  if (savedState.hostType == kHostVax) SerialSendByte(0x19);
}
