// The file of names. It stays open across the transfers it drives, which use the one
// buffered file, so it is read through a small buffer of its own.
#include "core/saved_state.h"
#include "core/ui.h"
#include "kermit/commands.h"
#include "localfiles/dosfs/dosfs.h"
#include "localfiles/file_ops.h"
#include "localfiles/name_list.h"
#include "localfiles/names.h"

namespace {

constexpr uint16_t kNamesFromFile = 2;

struct NameFile {
  bool open = false;
  int handle = -1;
  uint8_t buffer[512];
  uint32_t count = 0, position = 0;
  bool atEnd = false;
  bool readError = false;
};
NameFile nameFile;

// Next byte of the file, false at its end (or after a read error).
bool NextByte(uint8_t& b) {
  if (nameFile.position == nameFile.count) {
    if (nameFile.atEnd) return false;
    uint32_t done = 0;
    if (DosRead(nameFile.handle, nameFile.buffer, sizeof nameFile.buffer, done) != kDosOk) {
      nameFile.readError = true;
      done = 0;
    }
    nameFile.count = done;
    nameFile.position = 0;
    if (done == 0) {
      nameFile.atEnd = true;
      return false;
    }
  }
  b = nameFile.buffer[nameFile.position++];
  return true;
}

// One line without its CR and LF; false when the file had no more characters. A line
// longer than a ShortStr keeps its first 255 characters.
bool ReadLine(ShortStr& line) {
  line.clear();
  uint8_t b;
  if (!NextByte(b)) return false;
  do {
    if (b == '\n') break;
    if (b != '\r') line.Append(char(b));
  } while (NextByte(b));
  return true;
}

}  // namespace

void CloseNameFile() {
  if (!nameFile.open) return;
  DosClose(nameFile.handle);
  nameFile = NameFile{};
}

void OpenNameFile(const ShortStr& fileName, ShortStr& name, ShortStr& templ, bool& failed) {
  failed = false;
  if (savedState.nameSource != kNamesFromFile) return;
  CloseNameFile();
  int handle = -1;
  uint16_t error = DosOpen(fileName, kDosReadOnly, handle);
  DosCallResult(error, failed);
  if (failed) return;
  nameFile.open = true;
  nameFile.handle = handle;
  ClearNameList();
  bool done;
  NextNameFromFile(name, templ, done);
  // A list that is empty from its first line transfers nothing, not the list itself.
  if (done) name.clear();
}

void NextNameFromFile(ShortStr& name, ShortStr& templ, bool& done) {
  done = true;
  if (savedState.nameSource != kNamesFromFile || !nameFile.open) return;
  ShortStr line;
  if (!ReadLine(line) || nameFile.readError) {
    CloseNameFile();
    return;
  }
  ShortStr words[kMaxWords];
  int count = 0;
  SplitWords(line, ShortStr(" ,;"), words, count);
  if (count == 0) {  // the first empty line ends the list
    CloseNameFile();
    return;
  }
  name = words[0];
  templ = count >= 2 ? words[1] : ShortStr("*.*");
  done = false;
}
