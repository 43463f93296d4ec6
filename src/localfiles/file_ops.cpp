/*
 * Carries out the program's file operations over the DOS-style calls, from error notices and
 * copying to moving an old file aside and reading or writing byte by byte. Results meant for the
 * user go through DosCallResult, which shows the notice and sets failed. CopyFile and the buffered
 * files share one transferBuffer, so a copy must not run while a buffered file has bytes in it.
 * ALT-X travels in lastKey, which BackupExisting and its callers test after each step that may
 * ask.
 */
#include "localfiles/file_ops.h"

#include <sys/stat.h>

#include <string>

#include "core/saved_state.h"
#include "core/ui.h"
#include "engine/engine.h"
#include "localfiles/dosfs/dosfs.h"
#include "localfiles/name_prompt.h"
#include "localfiles/names.h"
#include "platform/keys.h"

// Reading uses readCount, readPosition and atEnd, writing uses writeCount, but the bytes are the
// same for both.
TransferBuffer transferBuffer;

// Only bit 0 of flags counts: set, result is an error code; clear, the call succeeded whatever
// result holds. Flags 1 with result 5 gives 0x1005, flags 0 gives 0x1000.
void DosCallResult(uint16_t& flags, uint16_t result, bool& failed) {
  flags &= 1;
  TakeDosError();  // reported here; a later notice must not show it again
  pendingDosError = uint16_t(0x1000 | (flags ? (result & 0xFF) : 0));
  IOErrorNotice(failed);
}

void DosCallResult(uint16_t error, bool& failed) {
  uint16_t flags = error ? 1 : 0;
  DosCallResult(flags, error, failed);
}

// Goes by a directory search, so name may also be a mask.
bool FileExists(const ShortStr& name) {
  DosSearch search;
  return DosFindFirst(name, kAttrAnyFile, search) == kDosOk;
}

// True only for a regular file that can be opened for reading; a directory counts as absent.
bool FileExistsByOpen(const ShortStr& name) {
  int handle;
  bool ok = DosOpen(name, kDosReadOnly, handle) == kDosOk;
  if (ok) DosClose(handle);
  TakeDosError();  // a test, not a failure to report
  return ok;
}

void ChangeDirectory(const ShortStr& path, bool& failed) {
  uint16_t e = DosChangeDirectory(path);
  // A path with a drive also selects that drive, once its directory has been accepted. Clearing
  // 0x20 makes the letter upper case: 'b', 0x62, becomes 0x42 and gives drive 2.
  if (e == kDosOk && path.size() >= 2 && path[2] == ':')
    e = DosSetDrive(uint8_t((path[1] & ~0x20) - 'A' + 1));
  DosCallResult(e, failed);
}

void MakeDirectory(const ShortStr& name, bool& failed) {
  DosCallResult(DosMakeDirectory(name), failed);
}

void RemoveDirectory(const ShortStr& name, bool& failed) {
  DosCallResult(DosRemoveDirectory(name), failed);
}

void ReadCurrentDirectory(uint8_t drive, ShortStr& path, bool& failed) {
  DosCallResult(DosGetCurrentDirectory(drive, path), failed);
}

void DeleteFile(const ShortStr& name, bool& failed) { DosCallResult(DosDelete(name), failed); }

void RenameEntry(const ShortStr& oldName, const ShortStr& newName, bool& failed) {
  DosCallResult(DosRenameMatching(oldName, newName), failed);
}

namespace {

// Copying a file onto itself would empty it before it is read.
bool SameFile(const ShortStr& a, const ShortStr& b) {
  std::string pa, pb;
  struct stat sa, sb;
  if (DosHostPath(a, pa) || DosHostPath(b, pb)) return false;
  TakeDosError();
  // Compares device and inode, because two different names can lead to one file. If the target
  // does not exist yet, stat fails and the files count as different.
  return stat(pa.c_str(), &sa) == 0 && stat(pb.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

void CopyFile(const ShortStr& source, const ShortStr& target, bool& failed) {
  failed = false;
  int in, out;
  DosCallResult(DosOpen(source, kDosReadOnly, in), failed);
  if (failed) return;
  if (SameFile(source, target)) {
    DosCallResult(kDosAccessDenied, failed);
    DosClose(in);
    return;
  }
  // The name that the new file really got, which can differ from target; a failed copy has to
  // delete this one.
  ShortStr created;
  DosCallResult(DosCreateLike(target, source, out, created), failed);
  if (failed) {
    DosClose(in);
    return;
  }
  uint16_t error = kDosOk;
  for (;;) {
    uint32_t got = 0, put = 0;
    error = DosRead(in, transferBuffer.bytes, kTransferBufferSize, got);
    if (error) break;
    if (got == 0) {
      uint32_t stamp;
      // The date is set after the last write, since a later write would change it again.
      error = DosGetFileTime(in, stamp);
      if (!error) error = DosSetFileTime(out, stamp);
      break;
    }
    WriteTextAt(0, 0, uiAttributes.attrBright, "*", 1);
    error = DosWrite(out, transferBuffer.bytes, got, put);
    if (error) break;
    // DosWrite returns kDosOk on a full disk, and only the smaller count tells of it.
    if (put < got) {
      error = kShortWriteError;
      break;
    }
  }
  // A file system may report a full disk only when the file is closed.
  uint16_t closeError = DosClose(out);
  // The first error is the one reported; a close error counts only if the copying went well.
  if (!error) error = closeError;
  DosCallResult(error, failed);
  // The unfinished target is removed once it is closed. TakeDosError then drops errors from the
  // clean-up, so that they do not show in a later notice.
  if (failed) DosDelete(created);
  TakeDosError();
  DosClose(in);
  TakeDosError();
}

// Ignores all keys but K, E and ALT-X. ALT-X gives 0, so a caller that needs to tell it from a no
// must test for 0.
char AskYesNo(bool echo) {
  for (;;) {
    WaitKey(lastKey);
    if (lastKey == kKeyAltX) return 0;
    uint8_t c = uint8_t(lastKey & 0xFF);
    if (c == 'k' || c == 'K' || c == 'e' || c == 'E') {
      if (echo) WriteTextAt(0, 0, uiAttributes.attrBright, ShortStr(std::string(1, char(c))), 1);
      return char(c & ~0x20);
    }
  }
}

namespace {

// Row 24 is the dialog line of BackupExisting.
void DialogLine(const ShortStr& text) {
  ClearToEol(1, 24);
  if (!text.empty()) WriteTextAt(1, 24, uiAttributes.attrBright, text, 1);
}

// The mask asks before deleting or copying when its first "?" is its last character.
bool MaskAsks(const ShortStr& mask) {
  // "*.BA?" asks, and so does "?" alone; "A?B?" does not, as its first "?" is not the last
  // character.
  int first = 0;
  for (int i = 1; i <= mask.size() && !first; ++i)
    if (mask[i] == '?') first = i;
  return first != 0 && first == mask.size();
}

}  // namespace

namespace {
// What stands under a name for the backup rule: a file, or a symbolic link to anything
// (it is moved aside like a file, never opened through).
bool EntryInTheWay(const ShortStr& name) { return FileExistsByOpen(name) || DosIsLink(name); }
}  // namespace

// Clears the way for a new file called name: finds a new name, deletes what stands there, then
// renames, or copies where renaming fails. aborted is set only by ALT-X. Otherwise the old file
// may still be in place, and the caller overwrites it.
void BackupExisting(const ShortStr& name, const ShortStr& mask, bool& aborted) {
  aborted = false;
  if (mask.empty() || !EntryInTheWay(name)) return;
  uint16_t cursorX, cursorY;
  GetCursor(cursorX, cursorY);
  const bool asks = MaskAsks(mask);
  // The mask "?" asks for a name from the start; other masks come to this only after a no to
  // deleting or a failed copy.
  bool askName = mask == "?";
  bool failed;
  for (;;) {
    ShortStr newName;
    if (askName) {
      FeedString("\a");
      ClearToEol(1, 24);
      uint16_t key;
      PromptField("Uusi nimi", name, name, newName, key);
      DialogLine({});
      if (key == kKeyAltX) {
        aborted = true;
        break;
      }
      // Keeping the name means no backup.
      if (newName == name) break;
    } else {
      ApplyMask(name, mask, 8, 3, newName);
    }

    if (EntryInTheWay(newName)) {
      char answer = 'K';
      if (asks) {
        DialogLine(Concat({"Tuhotaanko ", newName.view(), " (k/e)? >"}));
        answer = AskYesNo(false);
        DialogLine({});
      }
      if (answer == 0) {
        aborted = true;
        break;
      }
      if (answer == 'E') {
        askName = true;
        continue;
      }
      DialogLine("Tuhotaan tiedosto ");
      DeleteFile(newName, failed);
      // If both names meant the same entry, the deletion has taken it away and nothing is left to
      // rename.
      if (!EntryInTheWay(name)) break;
    }

    DialogLine(Concat({"Vaihdetaan nimi ", name.view(), " -> ", newName.view(), "      "}));
    uint16_t error = DosRename(name, newName);
    if (error == kDosOk) break;
    // Another device is no reason for a notice, because copying takes over. Other errors are shown
    // first, and then copying is tried as well.
    if (error != kDosNotSameDevice) DosCallResult(error, failed);

    char answer = 'K';
    if (asks) {
      FeedString("\a");
      DialogLine(Concat({"Kopioidaanko ", name.view(), " -> ", newName.view(), " (k/e)? >"}));
      answer = AskYesNo(false);
      DialogLine({});
    }
    if (answer == 0) {
      aborted = true;
      break;
    }
    if (answer == 'E') break;
    CopyFile(name, newName, failed);
    if (!failed) break;
    if (lastKey == kKeyAltX) {
      aborted = true;
      break;
    }
    askName = true;
  }
  DialogLine({});
  // The dialog on row 24 moved the cursor, and the caller may go on writing at the old place.
  MoveCursorTo(cursorX, cursorY);
}

double DiskFreeKilobytes() {
  uint64_t bytes = 0;
  // An error counts as no free space.
  if (DosDiskFree(0, bytes)) return 0;
  return double(bytes) / 1024.0;
}

// The buffered byte file.

void OpenBufferedRead(BufferedFile& f, const ShortStr& name, bool& failed) {
  f = BufferedFile();
  transferBuffer.readCount = transferBuffer.readPosition = 0;
  transferBuffer.atEnd = false;
  uint16_t error = DosOpen(name, kDosReadOnly, f.handle);
  int64_t end = 0, start = 0;
  if (!error) error = DosSeek(f.handle, 0, kDosSeekEnd, end);
  if (!error) error = DosSeek(f.handle, 0, kDosSeekStart, start);
  // If a seek failed, the file is open and has to be closed here; handle -1 then tells
  // CloseBufferedRead that there is nothing to close.
  if (error && f.handle >= 0) {
    DosClose(f.handle);
    f.handle = -1;
  }
  f.size = uint64_t(end);
  DosCallResult(error, failed);
}

namespace {

// The next byte, or false at the end of the file or after an error.
bool NextByte(BufferedFile& f, uint8_t& b, bool& failed) {
  failed = false;
  TransferBuffer& t = transferBuffer;
  if (t.atEnd) return false;
  if (t.readPosition >= t.readCount) {
    // position counts the bytes fetched into the buffer, which runs ahead of those handed out;
    // size is from the time of opening.
    if (f.position >= f.size) {
      t.atEnd = true;
      return false;
    }
    uint32_t got = 0;
    uint16_t error = DosRead(f.handle, t.bytes, kTransferBufferSize, got);
    DosCallResult(error, failed);
    // atEnd stays false after an error, so a loop that waits for the end must test failed too.
    if (failed) return false;
    t.readCount = got;
    t.readPosition = 0;
    f.position += got;
    if (got == 0) {  // the file shrank while it was read
      t.atEnd = true;
      return false;
    }
  }
  b = t.bytes[t.readPosition++];
  // Looks ahead: with a file of 3 bytes the third call returns true and already sets atEnd.
  if (t.readPosition >= t.readCount && f.position >= f.size) t.atEnd = true;
  return true;
}

}  // namespace

void ReadBufferedByte(BufferedFile& f, uint8_t& b, bool& failed) { NextByte(f, b, failed); }

// Answers for the file last opened for reading, as the state is in the shared buffer. An empty
// file shows its end only after a first attempt to read.
bool BufferedAtEnd(const BufferedFile& f) { return transferBuffer.atEnd; }

void ReadBufferedLine(BufferedFile& f, ShortStr& line, bool& failed) {
  line.clear();
  failed = false;
  uint8_t b;
  // A line of 100 characters comes as 80 and then 20. After exactly 80 the line end is still
  // unread, so the next call returns an empty line.
  while (line.size() < 80 && NextByte(f, b, failed)) {
    if (b == '\n') break;
    if (b != '\r') line.Append(char(b));
  }
}

void CloseBufferedRead(BufferedFile& f) {
  if (f.handle >= 0) DosClose(f.handle);
  TakeDosError();
  f.handle = -1;
}

void OpenBufferedWrite(BufferedFile& f, const ShortStr& name, bool& failed) {
  failed = false;
  f = BufferedFile();
  transferBuffer.writeCount = 0;
  bool aborted;
  // Must come before the first byte is buffered, as the backup may run CopyFile, which uses the
  // same buffer.
  BackupExisting(name, savedState.backupMask, aborted);
  // lastKey is tested even if nothing was asked, so a caller must not come here with an old ALT-X
  // in it.
  if (aborted || lastKey == kKeyAltX) {
    failed = true;
    return;
  }
  DosCallResult(DosCreate(name, f.handle), failed);
}

namespace {

uint16_t WriteOut(BufferedFile& f) {
  TransferBuffer& t = transferBuffer;
  uint32_t put = 0;
  uint16_t error = DosWrite(f.handle, t.bytes, t.writeCount, put);
  if (!error && put < t.writeCount) error = kShortWriteError;
  // Emptied after an error too: those bytes are lost, but WriteBufferedByte has room for the next
  // one.
  t.writeCount = 0;
  return error;
}

}  // namespace

void WriteBufferedByte(BufferedFile& f, uint8_t b, bool& failed) {
  failed = false;
  // Written out only when a further byte finds the buffer full, so the last bytes stay in memory
  // until CloseBufferedWrite.
  if (transferBuffer.writeCount >= kTransferBufferSize) DosCallResult(WriteOut(f), failed);
  transferBuffer.bytes[transferBuffer.writeCount++] = b;
}

void CloseBufferedWrite(BufferedFile& f, bool& failed) {
  uint16_t error = transferBuffer.writeCount ? WriteOut(f) : kDosOk;
  // The file is closed even if the last write failed, and the write error is then the one
  // reported.
  uint16_t closeError = f.handle >= 0 ? DosClose(f.handle) : kDosOk;
  f.handle = -1;
  DosCallResult(error ? error : closeError, failed);
}
