// The file operations that are more than one call of the DOS file services: directory
// wrappers that report through the I/O error notice, existence tests, the two renames,
// copying, the backup of a file about to be overwritten, free space, and the buffered byte
// file of the transfers and the viewer.
//
// Every operation with a failed argument sets it to false first, and to true after the I/O
// error notice was shown (and acknowledged with ESC or ALT-X, which stays in lastKey).
#pragma once
#include <cstdint>

#include "common/pstr.h"

constexpr int kTransferBufferSize = 10000;
constexpr uint16_t kShortWriteError = 240;  // fewer bytes written than asked: the disk is full

// The one buffer of the buffered byte file and of CopyFile; one buffered file at a time.
struct TransferBuffer {
  uint8_t bytes[kTransferBufferSize];
  uint32_t readCount = 0;  // bytes in the buffer from the last read
  uint32_t readPosition = 0;
  uint32_t writeCount = 0;  // bytes waiting to be written
  bool atEnd = false;       // the end-of-file flag of the file being read
};
extern TransferBuffer transferBuffer;

// A file of 1-byte records.
struct BufferedFile {
  int handle = -1;
  uint64_t size = 0;      // of a file opened for reading, at opening
  uint64_t position = 0;  // bytes read into the buffer so far
};

// After a direct call of the DOS file services: pendingDosError := 1000h, or 1000h + result
// when the carry bit (bit 0) of flags is set; then the I/O error notice. flags keeps only
// its carry bit.
void DosCallResult(uint16_t& flags, uint16_t result, bool& failed);
// The same for a call that returned a DOS error number (0 = success).
void DosCallResult(uint16_t error, bool& failed);

// A directory search for the name with every attribute finds an entry.
bool FileExists(const ShortStr& name);
// The file can be opened for reading.
bool FileExistsByOpen(const ShortStr& name);

// A drive letter in the path makes that drive the current one too.
void ChangeDirectory(const ShortStr& path, bool& failed);
void MakeDirectory(const ShortStr& name, bool& failed);
void RemoveDirectory(const ShortStr& name, bool& failed);
// drive 0 = the current drive; path as "C:\DIR".
void ReadCurrentDirectory(uint8_t drive, ShortStr& path, bool& failed);
void DeleteFile(const ShortStr& name, bool& failed);
// Renames files or directories of one directory; "?" in the old name is a wildcard and in
// the new name keeps the old name's character.
void RenameEntry(const ShortStr& oldName, const ShortStr& newName, bool& failed);
// One "*" at the cursor per block of 10,000 bytes; the target gets the source's date and
// time; a failed copy leaves no target behind.
void CopyFile(const ShortStr& source, const ShortStr& target, bool& failed);
// Makes room for writing name: the existing file gets the name that mask makes ("?": the
// user is asked for one), asking on row 24 where the mask says so. aborted: ALT-X.
void BackupExisting(const ShortStr& name, const ShortStr& mask, bool& aborted);
// Free bytes of the current drive / 1024.
double DiskFreeKilobytes();

void OpenBufferedRead(BufferedFile& f, const ShortStr& name, bool& failed);
void ReadBufferedByte(BufferedFile& f, uint8_t& b, bool& failed);
bool BufferedAtEnd(const BufferedFile& f);
// The next line without CR and LF; a line longer than 80 characters comes in pieces of 80.
void ReadBufferedLine(BufferedFile& f, ShortStr& line, bool& failed);
void CloseBufferedRead(BufferedFile& f);
// BackupExisting with the backupMask setting, then creates the file (ALT-X there: the file
// is not created and failed is set).
void OpenBufferedWrite(BufferedFile& f, const ShortStr& name, bool& failed);
void WriteBufferedByte(BufferedFile& f, uint8_t b, bool& failed);
void CloseBufferedWrite(BufferedFile& f, bool& failed);

// Reads keys until K or E (either case) or ALT-X; returns 'K', 'E' or 0 for ALT-X, with
// the key in lastKey. echo: the letter is written at the cursor.
char AskYesNo(bool echo);
