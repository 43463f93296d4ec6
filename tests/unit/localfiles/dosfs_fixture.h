// A temporary directory mapped as drive D: and made the current drive.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "../support/temp_drive.h"
#include "localfiles/dosfs/dosfs.h"

// The drive is opened anew for each test and closed after it, so the files, aliases and current
// directories of one test should not be counted on in another.
class DosfsTest : public ::testing::Test, protected TempDrive {
 protected:
  // A fatal failure in OpenDrive ends only OpenDrive; the wrapper ends SetUp too, and gtest then
  // skips the test body.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenDrive("dosfs")); }
  void TearDown() override { CloseDrive(); }

  void MakeHostFile(const std::string& rel, const std::string& content) const {
    MakeFile(rel, content);
  }
  void MakeHostDir(const std::string& rel) const { MakeDir(rel); }
  std::string HostContent(const std::string& rel) const { return Content(rel); }
  bool HostExists(const std::string& rel) const { return Exists(rel); }

  // The names find first/next gives, joined by blanks.
  static std::string List(const char* mask, uint8_t attributes) {
    std::string out;
    DosSearch s;
    // The first nonzero code ends the list, so "" means no match or a failed search.
    for (uint16_t e = DosFindFirst(mask, attributes, s); e == 0; e = DosFindNext(s)) {
      if (!out.empty()) out += ' ';
      out += s.entry.name.str();
    }
    return out;
  }
  static std::string ReadAll(const char* name) {
    int h;
    // An empty file gives "", so a failed open needs a text of its own.
    if (DosOpen(name, kDosReadOnly, h)) return "<error>";
    std::string out;
    char buf[256];
    uint32_t got;
    while (DosRead(h, buf, sizeof buf, got) == 0 && got > 0) out.append(buf, got);
    DosClose(h);
    return out;
  }
};
