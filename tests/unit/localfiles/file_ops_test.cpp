#include "localfiles/file_ops.h"

#include <signal.h>
#include <sys/resource.h>

#include "screen_fixture.h"

namespace {

class FileOpsTest : public ScreenTest {
 protected:
  // The "!" closes the number, so Notice(2) does not match the notices for 21 or 240.
  static bool Notice(int number) {
    return Row(1).rfind("IO-virhe " + std::to_string(number) + "! Jatka ESC", 0) == 0;
  }
  void WriteThroughBackup(const char* name, const std::string& content, bool& failed) {
    BufferedFile f;
    OpenBufferedWrite(f, name, failed);
    // After a failed open there is nothing to write or close; this is the path ALT-X at the name
    // prompt takes.
    if (failed) return;
    for (char c : content) WriteBufferedByte(f, uint8_t(c), failed);
    CloseBufferedWrite(f, failed);
  }
  // Caps the size of files this process writes, so that writing looks like a full disk.
  struct DiskFullAt {
    rlimit old;
    explicit DiskFullAt(rlim_t bytes) {
      // With SIGXFSZ left at its default, passing the limit would kill the test process; ignored,
      // the write fails with an error instead.
      signal(SIGXFSZ, SIG_IGN);
      getrlimit(RLIMIT_FSIZE, &old);
      // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the soft
      // one again.
      rlimit low = {bytes, old.rlim_max};
      setrlimit(RLIMIT_FSIZE, &low);
    }
    ~DiskFullAt() { setrlimit(RLIMIT_FSIZE, &old); }
  };
};

TEST_F(FileOpsTest, CopyWritesAStarPerBlockAndKeepsDateAndTime) {
  MakeHostFile("ten.dat", std::string(10000, 't'));
  MakeHostFile("big.dat", std::string(25001, 'b'));
  // UTIME_OMIT leaves the access time alone; 946684800 is 2000-01-01 00:00:00 UTC, an even second,
  // which DOS time with its two-second steps can hold.
  struct timespec t[2] = {{0, UTIME_OMIT}, {946684800, 0}};
  utimensat(AT_FDCWD, Host("ten.dat").c_str(), t, 0);
  bool failed = true;
  MoveCursorTo(1, 10);
  CopyFile("TEN.DAT", "COPY.DAT", failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(Row(10), "*");
  EXPECT_EQ(HostContent("COPY.DAT"), std::string(10000, 't'));
  struct stat st;
  ASSERT_EQ(stat(Host("COPY.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 946684800);
  MoveCursorTo(1, 11);
  // One star for 10000 bytes and three for 25001 fit a block of 10000 to 12500 bytes, the last
  // block being a partial one.
  CopyFile("BIG.DAT", "BIG2.DAT", failed);
  EXPECT_EQ(Row(11), "***");
  EXPECT_EQ(HostContent("BIG2.DAT"), std::string(25001, 'b'));
}

TEST_F(FileOpsTest, FailedCopiesShowTheNoticeAndLeaveNoTarget) {
  MakeHostFile("big.dat", std::string(30000, 'x'));
  MakeHostFile("self.dat", "keep me");
  bool failed = false;
  // One step for each failing copy below, in the same order: full disk, missing source, file
  // copied onto itself.
  Script({{[] { return Notice(240); }, {kKeyEsc}},
          {[] { return Notice(2); }, {kKeyAltX}},
          {[] { return Notice(5); }, {kKeyEsc}}});
  {
    // The inner block ends the limit before the later copies run; 15000 lets at most half of the
    // 30000 bytes through.
    DiskFullAt full(15000);
    CopyFile("BIG.DAT", "FULL.DAT", failed);
  }
  EXPECT_TRUE(failed);
  EXPECT_FALSE(HostExists("FULL.DAT"));
  EXPECT_EQ(Row(1), "") << "the notice is cleared after ESC";
  CopyFile("NONE.DAT", "X.DAT", failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(lastKey, kKeyAltX);
  EXPECT_FALSE(HostExists("X.DAT"));
  // Both names mean the same host file, so the copy has to be refused before the target is emptied
  // or removed.
  CopyFile("SELF.DAT", "self.dat", failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(HostContent("self.dat"), "keep me");
}

TEST_F(FileOpsTest, ACopyUnderTheSourcesOwnDosNameKeepsItsHostName) {
  // The copy to another directory by the alias the source is shown under (the two-step
  // copy's way) makes the source's host name there; an 8.3 name or any other target name
  // stands as it is written.
  MakeHostFile("A very long file name.text", "long");
  MakeHostFile("readme.txt", "small");
  MakeHostFile("A very long file name.big", std::string(30000, 'x'));
  MakeHostDir("to");
  MakeHostFile("to/A very long clash.text", "other");  // takes AVERYL~1.TEX there first
  bool failed = true;
  struct Case {
    const char* source;
    const char* target;
    const char* made;
  } cases[] = {{"AVERYL~1.TEX", "TO\\AVERYL~1.TEX", "to/A very long file name.text"},
               {"README.TXT", "TO/README.TXT", "to/README.TXT"},
               {"AVERYL~1.TEX", "TO\\OTHER.TXT", "to/OTHER.TXT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    CopyFile(c.source, c.target, failed);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(HostExists(c.made));
  }
  EXPECT_EQ(HostContent("to/A very long file name.text"), "long");
  EXPECT_EQ(HostContent("to/A very long clash.text"), "other");
  // A failed copy leaves nothing behind, whatever the new file is shown as.
  Script({{[] { return Notice(240); }, {kKeyEsc}}});
  {
    DiskFullAt full(15000);
    CopyFile("AVERYL~1.BIG", "TO\\AVERYL~1.BIG", failed);
  }
  EXPECT_TRUE(failed);
  EXPECT_FALSE(HostExists("to/A very long file name.big"));
}

TEST_F(FileOpsTest, BackupWithAFixedMaskRenamesAndReplacesTheOldBackup) {
  MakeHostFile("REPORT.TXT", "old report");
  MakeHostFile("REPORT.BAK", "older backup");
  savedState.backupMask = "*.BAK";
  // Starts as true so that the check below proves the call cleared it.
  bool failed = true;
  WriteThroughBackup("REPORT.TXT", "new report", failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(HostContent("REPORT.TXT"), "new report");
  EXPECT_EQ(HostContent("REPORT.BAK"), "old report");
  savedState.backupMask.clear();
  WriteThroughBackup("REPORT.TXT", "newest", failed);
  EXPECT_EQ(HostContent("REPORT.BAK"), "old report") << "no mask, no backup";
}

TEST_F(FileOpsTest, BackupWithAQuestionMarkAtTheEndAsksBeforeDeleting) {
  MakeHostFile("REPORT.TXT", "one");
  MakeHostFile("REPORT.BAT", "bat");
  // The "?" takes the character at its own place in the old extension: the third of TXT is T, so
  // REPORT.TXT is backed up as REPORT.BAT.
  savedState.backupMask = "*.BA?";
  bool failed = true;
  Script({{[] { return Row(24) == "Tuhotaanko REPORT.BAT (k/e)? >"; }, {'k'}}});
  MoveCursorTo(7, 9);
  WriteThroughBackup("REPORT.TXT", "two", failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(HostContent("REPORT.BAT"), "one");
  uint16_t x, y;
  GetCursor(x, y);
  EXPECT_EQ(Row(24), "");

  // "E" asks for another name.
  Script({{[] { return Row(24) == "Tuhotaanko REPORT.BAT (k/e)? >"; }, {'E'}},
          {[] { return Row(24).rfind("Uusi nimi >REPORT.TXT", 0) == 0; },
           Keys({{kKeyHome}, Typed("KEEP.TXT  "), {kKeyEnter}})}});
  // The field opens with REPORT.TXT and typing overwrites it: KEEP.TXT and two spaces cover its 10
  // characters. The old file goes to KEEP.TXT, and REPORT.BAT survives.
  WriteThroughBackup("REPORT.TXT", "three", failed);
  EXPECT_EQ(HostContent("KEEP.TXT"), "two");
  EXPECT_EQ(HostContent("REPORT.BAT"), "one");
  EXPECT_EQ(HostContent("REPORT.TXT"), "three");
}

TEST_F(FileOpsTest, BackupAskingForANewName) {
  MakeHostFile("DATA.TXT", "first");
  savedState.backupMask = "?";
  bool failed = true;
  // Counted before the prompt, so the later check shows that the prompt rang the bell.
  int bells = screen.bells;
  // The same name: the old file is overwritten.
  Script({{[] { return Row(24).rfind("Uusi nimi >DATA.TXT", 0) == 0; }, {kKeyEnter}}});
  WriteThroughBackup("DATA.TXT", "second", failed);
  EXPECT_FALSE(failed);
  EXPECT_GT(screen.bells, bells);
  EXPECT_EQ(HostContent("DATA.TXT"), "second");
  // Another name keeps the old file under it.
  Script({{[] { return Row(24).rfind("Uusi nimi >DATA.TXT", 0) == 0; },
           Keys({{kKeyHome}, Typed("OLD"), {kKeyDel, kKeyEnter}})}});
  // From the start of DATA.TXT, OLD overwrites DAT to give OLDA.TXT, and Del then removes the A.
  WriteThroughBackup("DATA.TXT", "third", failed);
  EXPECT_EQ(HostContent("OLD.TXT"), "second");
  EXPECT_EQ(HostContent("DATA.TXT"), "third");
  // ALT-X: nothing is written and the old file stays.
  Script({{[] { return Row(24).rfind("Uusi nimi >", 0) == 0; }, {kKeyAltX}}});
  WriteThroughBackup("DATA.TXT", "fourth", failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(HostContent("DATA.TXT"), "third");
}

TEST_F(FileOpsTest, BufferedReadingInLinesAcrossTheBuffer) {
  // Mixes CR LF with bare LF, has lines longer than 80 characters and ends without a line end; all
  // of these must come out as lines.
  std::string text = "abc\r\n" + std::string(200, 'x') + "\n" + std::string(9900, 'y') + "\nlast";
  MakeHostFile("lines.txt", text);
  BufferedFile f;
  bool failed = true;
  OpenBufferedRead(f, "LINES.TXT", failed);
  ASSERT_FALSE(failed);
  std::vector<std::string> lines;
  while (!BufferedAtEnd(f)) {
    ShortStr line;
    ReadBufferedLine(f, line, failed);
    ASSERT_FALSE(failed);
    lines.push_back(line.str());
  }
  CloseBufferedRead(f);
  ASSERT_EQ(lines.size(), 1u + 3u + 124u + 1u);  // 200 = 80+80+40; 9900 = 123 * 80 + 60
  EXPECT_EQ(lines[0], "abc");
  EXPECT_EQ(lines[1], std::string(80, 'x'));
  EXPECT_EQ(lines[3], std::string(40, 'x'));
  // Index 0 is abc, 1 to 3 are the x pieces and 4 to 127 the y pieces, so this is the short
  // remainder of the y line.
  EXPECT_EQ(lines[127], std::string(60, 'y'));
  EXPECT_EQ(lines.back(), "last");

  // Byte by byte: every byte once, the end flag right after the last one.
  MakeHostFile("exact.dat", std::string(20000, 'e'));
  OpenBufferedRead(f, "EXACT.DAT", failed);
  int n = 0;
  uint8_t b;
  while (!BufferedAtEnd(f)) {
    ReadBufferedByte(f, b, failed);
    ++n;
  }
  // An end flag that came one read late would give 20001.
  EXPECT_EQ(n, 20000);
  CloseBufferedRead(f);

  MakeHostFile("empty.txt", "");
  OpenBufferedRead(f, "EMPTY.TXT", failed);
  // The old text shows that reading at the end of the file empties the line rather than leaving it
  // as it was.
  ShortStr line = "junk";
  ReadBufferedLine(f, line, failed);
  EXPECT_EQ(line.str(), "");
  EXPECT_TRUE(BufferedAtEnd(f));
  CloseBufferedRead(f);

  Script({{[] { return Notice(2); }, {kKeyEsc}}});
  OpenBufferedRead(f, "NONE.TXT", failed);
  EXPECT_TRUE(failed);
}

TEST_F(FileOpsTest, BufferedWritingAndAFullDisk) {
  std::string data;
  // The running alphabet shows up lost, repeated or swapped parts, which a single repeated letter
  // could hide.
  for (int i = 0; i < 25000; ++i) data += char('a' + i % 26);
  bool failed = true;
  WriteThroughBackup("OUT.DAT", data, failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(HostContent("OUT.DAT"), data);

  Script({{[] { return Notice(240); }, {kKeyEsc}}});
  // Stays in force to the end of the test, so it also covers what is written on closing.
  DiskFullAt full(5000);
  BufferedFile f;
  OpenBufferedWrite(f, "FULL.DAT", failed);
  ASSERT_FALSE(failed);
  for (int i = 0; i < 8000; ++i) WriteBufferedByte(f, 'z', failed);
  // The script has one step, so a second notice for the same failure would want a key after its
  // end and fail the test.
  CloseBufferedWrite(f, failed);
  EXPECT_TRUE(failed) << "a short write is never silent";
}

TEST_F(FileOpsTest, SmallOperationsReportThroughTheNotice) {
  MakeHostDir("dir");
  MakeHostFile(".hidden", "h");
  EXPECT_TRUE(FileExists("DIR"));
  // A directory exists as an entry but cannot be opened as a file, which is where the two tests
  // differ.
  EXPECT_FALSE(FileExistsByOpen("DIR"));
  EXPECT_TRUE(FileExists("HIDDEN~1"));
  EXPECT_TRUE(FileExistsByOpen("HIDDEN~1"));
  EXPECT_FALSE(FileExists("NONE"));
  EXPECT_EQ(TakeDosError(), 0) << "existence tests leave no error behind";

  bool failed = true;
  // With no error pending the notice must return without waiting for a key; no script is set yet.
  pendingDosError = 0;
  IOErrorNotice(failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(Row(1), "");
  // Carry is bit 0, and 0x0246 has it clear, so the 5 is a plain result and not error code 5.
  uint16_t flags = 0x0246;  // carry clear
  DosCallResult(flags, 5, failed);
  EXPECT_EQ(flags, 0);
  EXPECT_FALSE(failed);

  Script({{[] { return Notice(2); }, {kKeyEsc}},
          {[] { return Notice(5); }, {kKeyEsc}},
          {[] { return Notice(21); }, {kKeyEsc}}});
  // The three calls meet the steps in order: 2 for a missing file, 5 for a directory that exists,
  // 21 for a drive that is not ready.
  RenameEntry("NONE.TXT", "NEW.TXT", failed);
  EXPECT_TRUE(failed);
  MakeDirectory("DIR", failed);
  EXPECT_TRUE(failed);
  ChangeDirectory("A:\\", failed);
  EXPECT_TRUE(failed);

  ChangeDirectory("C:\\", failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(DosCurrentDrive(), 3) << "a drive letter changes the drive too";
  ShortStr path;
  // Drives count from A as 1, so 4 asks for D: while C: is the current drive.
  ReadCurrentDirectory(4, path, failed);
  EXPECT_EQ(path, "D:\\");
  EXPECT_GT(DiskFreeKilobytes(), 0.0);
}

}  // namespace
