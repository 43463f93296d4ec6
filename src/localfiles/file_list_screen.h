// The file list and selection screen: the files of a directory five to a row, a highlight
// to move, directories, drives and masks to change, files to mark into NameList, to copy,
// delete, rename, view and print, directories to make and remove. The main menu's "L" runs
// it as the local file manager; the transfers run it as their file picker.
#pragma once
#include <cstdint>

#include "common/pstr.h"

// The modes of FileListScreen.
constexpr uint16_t kListAtOnce = 0;       // the list at once (the local file manager)
constexpr uint16_t kListAfterTyping = 1;  // a name is typed first; ALT-Q goes to the list
constexpr uint16_t kListNameFile = 2;     // as 1, choosing a file of names

// result: the typed name (modes 1 and 2), or the file under the highlight when Enter ended
// the list, or empty after ALT-X. lastKey: Enter, ALT-X or ALT-Q. After Enter in modes 0
// and 1, NameList holds the marked names of the directory shown; mode 2 empties it.
void FileListScreen(ShortStr& result, const ShortStr& prompt, uint16_t mode);

// Row 1's "Tilaa: " and the free space, in kilobytes ("k") while they fit between column 68
// and the end of the row, otherwise in "M", "G" or "T" (units of 1024).
ShortStr FreeSpaceText(double kilobytes);

// The main menu's "L": the local file manager, mode 0 without a prompt.
void LocalFileManager();

// ALT-H's page of the screen's keys.
void DrawLocalFileHelp();
