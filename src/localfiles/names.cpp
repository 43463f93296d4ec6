/*
 * Takes file paths apart, builds new names from a name and a mask, and formats the text of file
 * listings. SplitPathAuto picks the path delimiter and leaves the cutting to SplitPath; ApplyMask
 * and BuildNameFromMask split with it, change the file part and join the pieces again. Positions
 * in a ShortStr are 1-based, with 0 for not found, while those of its view() are 0-based, hence
 * the offsets of one where the two meet.
 */
#include "localfiles/names.h"

#include <cstdio>

#include "core/saved_state.h"

namespace {

int FindChar(const ShortStr& s, uint8_t c, int from = 1) {
  for (int i = from; i <= s.size(); ++i)
    if (s[i] == c) return i;
  return 0;
}

int FindLastChar(const ShortStr& s, uint8_t c) {
  for (int i = s.size(); i >= 1; --i)
    if (s[i] == c) return i;
  return 0;
}

// Characters from position from (1-based) to the end.
ShortStr Tail(const ShortStr& s, int from) {
  // The test also keeps substr from throwing when from lies beyond the end.
  if (from > s.size()) return {};
  return ShortStr(s.view().substr(size_t(from - 1)));
}

ShortStr Head(const ShortStr& s, int count) {
  if (count <= 0) return {};
  return ShortStr(s.view().substr(0, size_t(count)));
}

bool HasAnyOf(const ShortStr& s, std::string_view chars) {
  return s.view().find_first_of(chars) != std::string_view::npos;
}

}  // namespace

void SplitPath(const ShortStr& path, ShortStr& drive, ShortStr& directory, ShortStr& mask,
               uint8_t delimiter) {
  ShortStr rest = path;
  if (rest.size() > 0 && rest[1] == ':') rest = Tail(rest, 2);
  int colon = FindChar(rest, ':');
  if (colon > 0) {
    drive = Head(rest, colon);
    rest = Tail(rest, colon + 1);
  } else {
    drive.clear();
  }
  directory.clear();
  if (delimiter != 0) {
    int last = FindLastChar(rest, delimiter);
    if (last > 0) {
      directory = Head(rest, last);
      rest = Tail(rest, last + 1);
    }
  }
  size_t dots = rest.view().rfind("..");
  if (dots != std::string_view::npos) {
    directory.Append(rest.view().substr(0, dots + 2));
    rest = Tail(rest, int(dots) + 3);
  }
  // Without a delimiter a plain word such as NAME is a file name, not a directory.
  if (HasAnyOf(rest, "*?.") || delimiter == 0) {
    mask = rest;
  } else {
    directory.Append(rest.view());
    mask.clear();
  }
  // With no delimiter there is nothing to end the directory with (only a ".." can be in it).
  if (delimiter != 0 && !directory.empty() && directory[directory.size()] != delimiter)
    directory.Append(char(delimiter));
  if (mask.empty()) mask = "*.*";
}

// A closing bracket decides first: DISK:[A.B]X.TXT splits into DISK:, [A.B] and X.TXT. Only a path
// without one has its slashes turned round. delimiter comes back as 0 when the path has none.
void SplitPathAuto(const ShortStr& path, ShortStr& drive, ShortStr& directory, ShortStr& mask,
                   uint8_t& delimiter) {
  for (uint8_t vms : {uint8_t(']'), uint8_t('>')}) {
    if (FindChar(path, vms) > 0) {
      delimiter = vms;
      return SplitPath(path, drive, directory, mask, delimiter);
    }
  }
  // A DOS path may be written with "/" as well (/home/me/*.txt): it is a "\\".
  ShortStr dos = path;
  Translate(dos, "/", "\\");
  delimiter = FindChar(dos, '\\') > 0 ? '\\' : 0;
  SplitPath(dos, drive, directory, mask, delimiter);
}

void SplitMaskPath(const ShortStr& path, uint8_t& driveNumber, ShortStr& drive, ShortStr& directory,
                   ShortStr& mask) {
  uint8_t delimiter;
  SplitPathAuto(path, drive, directory, mask, delimiter);
  // A is 1 and C is 3; 0 stands for no drive in the path. Only the first character of the drive
  // counts.
  driveNumber = drive.empty() ? 0 : uint8_t(UpCaseFinnish(drive[1]) - 64);
}

void Translate(ShortStr& text, const ShortStr& from, const ShortStr& to) {
  // Characters of the longer string without a partner are ignored.
  int pairs = from.size() < to.size() ? from.size() : to.size();
  for (int i = 1; i <= text.size(); ++i) {
    for (int k = 1; k <= pairs; ++k) {
      if (text[i] == from[k]) {
        text[i] = to[k];
        // Stopping at the first match keeps a replaced character from being translated again by a
        // later pair.
        break;
      }
    }
  }
}

// Fills the wildcards of maskPart from source, position by position, and leaves the result in
// maskPart. It handles a base name or an extension, not a whole file name.
void MaskPart(const ShortStr& source, ShortStr& maskPart, int maxLength) {
  ShortStr copy = source;
  const ShortStr& cut = savedState.cutCharacters;
  for (int k = 1; k <= cut.size(); ++k) {
    int at = FindChar(copy, cut[k]);
    // The name ends before the first occurrence of each cut character.
    if (at > 0) copy = Head(copy, at - 1);
  }
  // Path delimiters go too: a name from outside must never pick the directory it lands in.
  Translate(copy, "?*.;:,\\/", "________");
  int star = FindChar(maskPart, '*');
  if (star > 0) {
    maskPart = Head(maskPart, star - 1);
    // The star takes the source from its own position on, and whatever followed it in the mask is
    // dropped: REPORT with X* gives XEPORT.
    maskPart.Append(Tail(copy, star).view());
  }
  for (int i = 1; i <= maskPart.size(); ++i)
    if (maskPart[i] == '?') maskPart[i] = i <= copy.size() ? copy[i] : ' ';
  if (maskPart.size() > maxLength) maskPart = Head(maskPart, maxLength < 0 ? 0 : maxLength);
}

namespace {

// Later dots stay in the extension: A.B.C gives A and B.C.
void SplitAtFirstDot(const ShortStr& file, ShortStr& base, ShortStr& extension) {
  int dot = FindChar(file, '.');
  if (dot == 0) {
    base = file;
    extension.clear();
  } else {
    base = Head(file, dot - 1);
    extension = Tail(file, dot + 1);
  }
}

}  // namespace

void ApplyMask(const ShortStr& name, const ShortStr& mask, int maxName, int maxExtension,
               ShortStr& result) {
  ShortStr withDot = name;
  // Without a dot SplitPath would take the last part of a path such as \DIR\NAME for a directory.
  if (FindChar(withDot, '.') == 0) withDot.Append('.');
  ShortStr drive, directory, nameFile, maskFile;
  uint8_t delimiter;
  SplitPathAuto(withDot, drive, directory, nameFile, delimiter);
  // Reusing drive and directory is deliberate in effect: the result gets those of the mask, and
  // the ones of name are dropped. NOTES.TXT with D:\*.BAK gives D:\NOTES.BAK.
  SplitPathAuto(mask, drive, directory, maskFile, delimiter);
  ShortStr nameBase, nameExtension, maskBase, maskExtension;
  SplitAtFirstDot(nameFile, nameBase, nameExtension);
  SplitAtFirstDot(maskFile, maskBase, maskExtension);
  MaskPart(nameBase, maskBase, maxName);
  MaskPart(nameExtension, maskExtension, maxExtension);
  result = drive;
  result.Append(directory.view());
  result.Append(maskBase.view());
  result.Append('.');
  result.Append(maskExtension.view());
}

// Unlike ApplyMask, this keeps the drive and directory of initial and takes only the extension
// from the mask, copied as it stands with any wildcards: NOTES.TXT with *.* gives NOTES.*.
void BuildNameFromMask(const ShortStr& initial, const ShortStr& mask, ShortStr& result) {
  ShortStr drive, directory, file;
  uint8_t delimiter;
  SplitPathAuto(initial, drive, directory, file, delimiter);
  int dot = FindChar(file, '.');
  ShortStr base = dot == 0 ? file : Head(file, dot - 1);
  ShortStr words[kMaxWords];
  int count;
  SplitWords(mask, ".", words, count);
  result = drive;
  result.Append(directory.view());
  result.Append(base.view());
  result.Append('.');
  if (FindChar(mask, '.') > 0 && count >= 2) result.Append(words[1].view());
}

// A run of separators counts as one, so no word is empty; words beyond kMaxWords are dropped
// without notice.
void SplitWords(const ShortStr& text, const ShortStr& separators, ShortStr (&words)[kMaxWords],
                int& count) {
  count = 0;
  int i = 1;
  while (i <= text.size()) {
    while (i <= text.size() && FindChar(separators, text[i]) > 0) ++i;
    int start = i;
    while (i <= text.size() && FindChar(separators, text[i]) == 0) ++i;
    if (i > start && count < kMaxWords)
      words[count++] = ShortStr(text.view().substr(size_t(start - 1), size_t(i - start)));
  }
}

void UpCaseString(ShortStr& text) {
  for (int i = 1; i <= text.size(); ++i) text[i] = UpCaseFinnish(text[i]);
}

// Works on upper-case copies, so the arguments stay as they are; a name that is the beginning of
// the other sorts first.
int CompareNoCase(const ShortStr& a, const ShortStr& b) {
  ShortStr ua = a, ub = b;
  UpCaseString(ua);
  UpCaseString(ub);
  int c = ua.view().compare(ub.view());
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

ShortStr PadRight(const ShortStr& text, int n) {
  if (n < 0) n = 0;
  ShortStr out = Head(text, n);
  // Longer text was already cut to n; a failed Append ends the loop when n is more than the string
  // can hold.
  while (out.size() < n && out.Append(' ')) {}
  return out;
}

ShortStr HexByte(uint8_t b) {
  static const char digits[] = "0123456789ABCDEF";
  char s[2] = {digits[b >> 4], digits[b & 15]};
  return ShortStr(std::string_view(s, 2));
}

ShortStr RepeatString(const ShortStr& text, int n) {
  ShortStr out;
  // Stops at the first copy that Append refuses, so the result may hold fewer than n.
  for (int i = 0; i < n; ++i)
    if (!out.Append(text.view())) break;
  return out;
}

void TrimRight(ShortStr& text) {
  int n = text.size();
  while (n > 0 && text[n] == ' ') --n;
  text.len = uint8_t(n);
}

ShortStr TwoDigits(int n) {
  char s[16];
  std::snprintf(s, sizeof s, "%2d", n);
  // The format pads with a blank, so 7 arrives as " 7" and leaves as 07.
  if (s[0] == ' ') s[0] = '0';
  return ShortStr(s);
}

ShortStr DetailsLine(const FileEntry& entry) {
  ShortStr line = PadRight(entry.name, 14);
  static const char letters[] = "RHSVDA";
  // Each bit has its own column, blank when clear, and bits 6 and 7 have no letter, which keeps
  // the field 8 wide: 0x21 shows R in the first column and A in the sixth.
  for (int bit = 0; bit < 8; ++bit)
    line.Append(bit < 6 && (entry.attr >> bit & 1) ? letters[bit] : ' ');
  // The upper half of entry.time is the packed DOS date, the lower half the time, with seconds
  // stored halved. 0x586F and 0x73CA give 15.03.2024 and 14:30:20.
  uint16_t date = uint16_t(entry.time >> 16), time = uint16_t(entry.time);
  char year[16];
  std::snprintf(year, sizeof year, "%4d", 1980 + (date >> 9));
  line.Append(TwoDigits(date & 31).view());
  line.Append('.');
  line.Append(TwoDigits(date >> 5 & 15).view());
  line.Append('.');
  line.Append(year);
  line.Append("  ");
  line.Append(TwoDigits(time >> 11).view());
  line.Append(':');
  line.Append(TwoDigits(time >> 5 & 63).view());
  line.Append(':');
  line.Append(TwoDigits((time & 31) * 2).view());
  char size[24];
  std::snprintf(size, sizeof size, " %9u byte", unsigned(entry.size));
  line.Append(size);
  return line;
}

void SetCellAttributes(uint16_t* cells, int count, uint8_t attribute) {
  // The low byte, the character, is kept and the high byte replaced: 0x0741 with attribute 0x1F
  // becomes 0x1F41.
  for (int i = 0; i < count; ++i) cells[i] = uint16_t((cells[i] & 0x00FF) | attribute << 8);
}
