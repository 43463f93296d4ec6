#include "kermit/commands.h"

#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "kermit/host_kermit.h"
#include "kermit/transfer.h"
#include "kermit/transfer_screen.h"
#include "localfiles/dosfs/dosfs.h"
#include "localfiles/file_ops.h"
#include "localfiles/name_list.h"
#include "localfiles/names.h"
#include "platform/keys.h"
#include "serial/serial.h"

// 0x84 is the a with two dots in the DOS code pages. A hex escape swallows any hex digits after
// it, so a letter a to f must not follow one directly. The colon falls in the same column as the
// one after kRemoteName on the row below.
const char* const kSendingFile = "L\x84hetet\x84\x84n tiedosto     : ";
const char* const kRemoteName = "Siirretyn tiedoston nimi";
const char* const kGettingFile = "Haetaan tiedosto           : ";

namespace {

constexpr int kBetweenRequestsMs = 200;
constexpr int kBeforeCtrlYMs = 500;

const char* const kFinalMessage = "            VALMISTA TULI                         ";

// A file of this command failed because the line went down: the rest cannot go either.
bool lineLost = false;
// The file whose receive ALT-X cut short, with the bytes it holds: the command's last
// screen names it.
ShortStr interruptedFile;
uint64_t interruptedBytes = 0;

void BeginCommand() {
  lineLost = false;
  interruptedFile.clear();
  interruptedBytes = 0;
}

// The command goes on with the next file or name.
bool GoingOn() { return lastKey != kKeyAltX && !lineLost; }

// "C:\DIR\NAME" for a name in the current directory.
ShortStr InCurrentDirectory(const ShortStr& name) {
  ShortStr path;
  if (DosGetCurrentDirectory(0, path) != kDosOk) return name;
  if (path.size() > 0 && path[path.size()] != '\\') path.Append('\\');
  path.Append(name.view());
  return path;
}

// What ALT-X left behind: said on rows 23 and 24, with a notice on row 25 until ESC (or
// ALT-X, which then stays in lastKey); otherwise lastKey keeps the command's last key, so
// a finished VAX server's final message still follows.
void InterruptedNotice() {
  ClearToEol(1, 23);
  ClearToEol(1, 24);
  WriteTextAt(1, 23, uiAttributes.attrBright,
              ShortStr("Siirto keskeytettiin. Levylle j\x84i osa tiedostosta:"), 0);
  ShortStr line = InCurrentDirectory(interruptedFile);
  line.Append(" (" + std::to_string(interruptedBytes) + " tavua)");
  WriteTextAt(1, 24, uiAttributes.attrBright, line, 0);
  SetCursorShape(8, 7);
  ClearToEol(1, 25);
  WriteTextAt(1, 25, uiAttributes.attrReverse, ShortStr("        SIIRTO KESKEYTETTIIN!  Jatka "),
              1);
  WriteTextAt(0, 0, uiAttributes.attrReverseBlink, ShortStr(" ESC "), 1);
  uint16_t key;
  do WaitKey(key);
  while (key != kKeyEsc && key != kKeyAltX);
  if (key == kKeyAltX) lastKey = key;
}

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
  for (uint16_t error = DosFindFirst(name, kAttrArchive, search); error == kDosOk && GoingOn();
       error = DosFindNext(search)) {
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
    OpenBufferedRead(transferState.file, local, failed);
    if (failed) {
      AdvanceNameList();
      transferState.counts.failed++;
      ReportFileResult(local, 0, KermitStatus::kAborted);
      continue;
    }
    transferState.fileOpen = true;
    transferState.fileName = local;
    KermitStatus status;
    SendOneFile(transferState.file, remoteName, status);
    // A file read for sending is closed as such; FinishFile closes what was written.
    CloseBufferedRead(transferState.file);
    transferState.fileOpen = false;
    FinishFile(status, true);
  }
  return any;
}

}  // namespace

void RunSendFiles(const ShortStr& fileType, ShortStr name, ShortStr templ) {
  KermitStatus status;
  BeginCommand();
  StartHostKermit(fileType, status);
  if (status != KermitStatus::kOk) return;
  const bool listMode = NameListInUse();
  RewindNameList();
  do {
    if (listMode) name = NameListAtCursor();
    for (;;) {
      if (!name.empty() && !SendMatching(name, templ) && listMode) {
        // A marked name that finds no file any more stays in the list as failed.
        AdvanceNameList();
        transferState.counts.failed++;
      }
      bool done;
      NextNameFromFile(name, templ, done);
      if (done || !GoingOn()) break;
    }
  } while (NameListCursorInList() && GoingOn());
  EndTransfer(ShortStr(kFinalMessage));
}

void BeginGetFiles(const ShortStr& name) {
  ClearScreen();
  lastKey = 0;
  if (NameListEmpty()) {
    WriteTextAt(1, 3, uiAttributes.attrBright, Join(kGettingFile, name), 0);
    if (!transferState.useRequestedName) transferState.recordReceivedNames = true;
  } else {
    transferState.recordReceivedNames = false;
  }
}

void RunGetFiles(const ShortStr& fileType, ShortStr name, ShortStr templ) {
  KermitStatus status;
  BeginCommand();
  StartHostKermit(fileType, status);
  if (status != KermitStatus::kOk) return;
  const bool listMode = NameListInUse();
  RewindNameList();
  // Only the first request of a command starts with the Initialize.
  KermitState start = KermitState::kInitialize;
  do {
    if (listMode) name = NameListAtCursor();
    for (;;) {
      if (!name.empty()) {
        // The server drops a request that comes while it goes back to wait for one: the
        // pause comes between requests, none after the last.
        if (start == KermitState::kRequest) KermitPause(kBetweenRequestsMs);
        ReceiveFromServer(start, name, templ, status);
        start = KermitState::kRequest;
        if (transferState.recordReceivedNames) {
          // The received files were counted and recorded one by one; the request itself
          // neither removes a name nor counts again.
          if (status != KermitStatus::kOk) transferState.counts.failed++;
          FinishFile(status, false);
        } else {
          FinishFile(status, true);
        }
      }
      bool done;
      NextNameFromFile(name, templ, done);
      if (done || !GoingOn()) break;
    }
  } while (NameListCursorInList() && !transferState.recordReceivedNames && GoingOn());
  EndTransfer(ShortStr(kFinalMessage));
}

void RunReceiveFiles(const ShortStr& fileType, const ShortStr& templ) {
  KermitStatus status;
  BeginCommand();
  StartHostKermit(fileType, status);
  if (status != KermitStatus::kOk) return;
  ReceiveFromSender(templ, status);
  if (status != KermitStatus::kOk) transferState.counts.failed++;
  FinishFile(status, false);
  EndTransfer(ShortStr(kFinalMessage));
}

void FinishFile(KermitStatus status, bool listMode) {
  if (transferState.fileOpen && status == KermitStatus::kAltX) {
    interruptedFile = transferState.fileName;
    interruptedBytes = transferState.bytes;
  }
  if (transferState.fileOpen) {
    bool failed = false;
    CloseBufferedWrite(transferState.file, failed);
    transferState.fileOpen = false;
  }
  if (status != KermitStatus::kOk) {
    if (listMode) {
      AdvanceNameList();
      transferState.counts.failed++;
    }
    if (status == KermitStatus::kAltX) lastKey = kKeyAltX;
    if (status == KermitStatus::kLineLost) {
      // Said where the transfer screen shows errors, above the failure notice.
      lineLost = true;
      ClearToEol(1, 23);
      ClearToEol(1, 24);
      ShowKermitError(SerialLineDownNotice());
    }
    if (lastKey != kKeyAltX) {
      SetCursorShape(8, 7);
      NotSucceededNotice();
      uint16_t key;
      do { WaitKey(key); } while (key != kKeyEsc && key != kKeyAltX);
      lastKey = key;
      ClearToEol(1, 10);
    }
  } else if (listMode) {
    RemoveFromNameList(NameListCursor());
    transferState.counts.transferred++;
  }
}

void EndTransfer(const ShortStr& message) {
  // A server on a line that is gone cannot be finished.
  if (savedState.hostType == kHostVax && !lineLost) {
    KermitStatus status;
    FinishServer(status);
    // Only ALT-X stays; the notice of a Finish that failed waits for a key of its own.
    lastKey = status == KermitStatus::kAltX ? kKeyAltX : 0;
    FinishFile(status, false);
  }
  // The counters as the command leaves them: they were drawn last as each file began.
  DrawTransferCounts();
  FeedString(ShortStr("\a\a"));
  if (!interruptedFile.empty()) InterruptedNotice();
  if (lastKey != kKeyAltX) {
    // Nothing of a longer notice that stood there may read as part of the message.
    ClearToEol(1, 25);
    WriteTextAt(1, 25, uiAttributes.attrReverse, message, 0);
  }
  // The host's Kermit has its last word before CTRL-Y takes it back to DCL; elsewhere the
  // pause holds the final message for the eye, which a scripted transfer has not.
  if (savedState.hostType == kHostVax || !transferState.unattended) KermitPause(kBeforeCtrlYMs);
  SerialFlushInput();
  if (savedState.hostType == kHostVax) SerialSendByte(0x19);
}
