// Small routines on names and text shared by the file managers, the transfers and the
// dialogs: splitting paths with DOS and VMS delimiters, masks applied to names (how host
// names become DOS names and how backup names are made), the details line of a directory
// entry, Finnish-aware upper-casing, padding and number formatting. Positions count from 1.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/pstr.h"
#include "localfiles/dosfs/dosfs.h"

// Splits a path into drive ("C:", "DUA0:"), directory (ending in the delimiter) and mask
// ("*.*" when none). delimiter 0: no directory part, the rest is the mask.
void SplitPath(const ShortStr& path, ShortStr& drive, ShortStr& directory, ShortStr& mask,
               uint8_t delimiter);
// The delimiter is "]" or ">" (a VMS path), else "\" (a DOS path, in which "/" counts as "\"
// and is split as one), else 0, the first of them that the path holds.
void SplitPathAuto(const ShortStr& path, ShortStr& drive, ShortStr& directory, ShortStr& mask,
                   uint8_t& delimiter);
// driveNumber: 0 without a drive, else the drive letter's number (A = 1).
void SplitMaskPath(const ShortStr& path, uint8_t& driveNumber, ShortStr& drive, ShortStr& directory,
                   ShortStr& mask);

// Every occurrence of from[i] in text becomes to[i].
void Translate(ShortStr& text, const ShortStr& from, const ShortStr& to);
// Applies one part (base or extension) of a mask to the same part of a name. The name is
// cut at the first of the cutCharacters setting and loses the characters DOS names lack.
void MaskPart(const ShortStr& source, ShortStr& maskPart, int maxLength);
// The name that a mask makes of a name; the mask's drive and directory are the result's.
void ApplyMask(const ShortStr& name, const ShortStr& mask, int maxName, int maxExtension,
               ShortStr& result);
// The default that PromptField offers: initial's drive, directory and base with the mask's
// extension.
void BuildNameFromMask(const ShortStr& initial, const ShortStr& mask, ShortStr& result);

constexpr int kMaxWords = 40;
// The runs of characters between separators; words beyond the 40th are dropped.
void SplitWords(const ShortStr& text, const ShortStr& separators, ShortStr (&words)[kMaxWords],
                int& count);

void UpCaseString(ShortStr& text);
// -1, 0 or 1, comparing both upper-cased.
int CompareNoCase(const ShortStr& a, const ShortStr& b);

ShortStr PadRight(const ShortStr& text, int n);  // padded with blanks or cut to exactly n
ShortStr HexByte(uint8_t b);
ShortStr RepeatString(const ShortStr& text, int n);
void TrimRight(ShortStr& text);
ShortStr TwoDigits(int n);  // 7 -> "07", 123 -> "123"
// Name, attribute letters, date, time and size of a directory entry, as row 25 shows it.
ShortStr DetailsLine(const FileEntry& entry);
// Sets the attribute byte of count screen cells (character low, attribute high).
void SetCellAttributes(uint16_t* cells, int count, uint8_t attribute);
