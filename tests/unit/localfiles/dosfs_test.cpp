/*
 * Checks the DOS file calls against real host files: the fixture tests get a temporary directory
 * as drive D:, make changes through the Dos calls or directly on the host, and look at the result
 * from the other side. The calls return a DOS error number, 0 for success, and hand back their
 * data through reference parameters. The mask and time tests at the top need no drive. Current
 * directories, the drive map, process limits and aliases already given carry over from one step to
 * the next, so the order of the steps within a test matters.
 */
#include <fcntl.h>
#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <set>
#include <sstream>
#include <vector>

#include "../support/wait_until.h"
#include "dosfs_fixture.h"
#include "localfiles/dosfs/dosfs_internal.h"

// A mask is compared part by part, with name and extension padded to full length. "*" alone has a
// blank extension and so misses A.TXT, while "*.*" takes README as well. A "?" may stand for the
// padding at the end of a part, so "AB?.*" takes AB.TXT, but in the middle it uses up a character:
// "A?C.*" against AC.X compares C with a blank and fails. Case does not count.
TEST(DosMask, MatchesAsFcbMasks) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
    // clang-format off
  } cases[] = {
      {"*.*", "README", true},      {"*.*", "A.TXT", true},       {"*.*", ".", true},
      {"*", "README", true},        {"*", "A.TXT", false},        {"*.", "README", true},
      {"*.TXT", "a.txt", true},     {"*.TXT", "A.TX", false},     {"A?C.*", "ABC.X", true},
      {"A?C.*", "AC.X", false},     {"AB?.*", "AB.TXT", true},    {"*.T?", "X.T", true},
      {"*.T?", "X.TXT", false},     {"R*.BAK", "REPORT.BAK", true}, {"R*X.BAK", "RX.BAK", true},
      {"????????.???", "LONGNA~1.TXT", true}, {"README.TXT", "readme.txt", true},
      {"README.TXT", "README.TX", false},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(DosMaskMatches(c.mask, c.name), c.matches) << c.mask << " ~ " << c.name;
}

TEST(DosTime, PacksLocalTimeAndClampsOldDates) {
  struct tm tm = {};
  tm.tm_year = 2000 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = 21;
  tm.tm_hour = 10;
  tm.tm_min = 52;
  tm.tm_sec = 37;
  // With -1 mktime itself works out whether summer time applies, so the local hour stays 10 in
  // whatever time zone the test runs.
  tm.tm_isdst = -1;
  time_t t = mktime(&tm);
  uint32_t packed = PackDosTime(t);
  // The date is in the high half, with years counted from 1980: 2000 is 20, and December is 12
  // although tm_mon is 11. The time is in the low half with seconds halved: 37 becomes 18, which
  // unpacks to 36, hence t - 1 below.
  EXPECT_EQ(packed >> 16, uint32_t(20 << 9 | 12 << 5 | 21));
  EXPECT_EQ(packed & 0xFFFF, uint32_t(10 << 11 | 52 << 5 | 18));
  EXPECT_EQ(UnpackDosTime(packed), t - 1);                // two-second steps
  EXPECT_EQ(PackDosTime(0), uint32_t(1 << 5 | 1) << 16);  // 1970 becomes 1.1.1980
}

// The 120 long names take the numbers 1 to 121 without the 3 that is in use. The alias keeps to
// eight characters by shortening its base as the number grows: RUNLOG~9, then RUNLO~10, then
// RUNL~100.
TEST_F(DosfsTest, ManyLikeNamesGetNumbersInTurnAcrossTheSuffixLengths) {
  // Different long names with the same alias base, and among them one already in use.
  MakeHostFile("RUNLOG~3.TXT", "taken");
  for (int i = 0; i < 120; ++i) MakeHostFile("runlog-" + std::to_string(1000 + i) + ".txt", "");
  std::vector<std::string> names;
  DosSearch s;
  for (uint16_t e = DosFindFirst("*.TXT", 0, s); e == 0; e = DosFindNext(s))
    names.push_back(s.entry.name.str());
  // The 120 made names and the one in use; a fatal check, since the ones after it mean little if a
  // file is missing from the list.
  ASSERT_EQ(names.size(), 121u);
  std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
  for (const char* alias : {"RUNLOG~1.TXT", "RUNLOG~2.TXT", "RUNLOG~3.TXT", "RUNLOG~9.TXT",
                            "RUNLO~10.TXT", "RUNLO~99.TXT", "RUNL~100.TXT", "RUNL~121.TXT"})
    EXPECT_TRUE(unique.count(alias)) << alias;
  EXPECT_FALSE(unique.count("RUNL~122.TXT"));
  EXPECT_EQ(ReadAll("RUNLOG~3.TXT"), "taken");
  // The "" is the content of an empty file that was found; an alias that led nowhere would give
  // "<error>".
  EXPECT_EQ(ReadAll("RUNLOG~4.TXT"), "") << "the numbered alias after the one in use";
}

TEST_F(DosfsTest, ListsHostNamesAsDosNamesAndAliasesMapBack) {
  MakeHostFile("longfilename.txt", "long");
  MakeHostFile("README", "upper");
  MakeHostFile("readme", "lower");
  MakeHostFile("a.b.c", "dots");
  MakeHostFile("P\xC3\xA4iv\xC3\xA4.txt", "utf8");  // Päivä.txt
  MakeHostFile("with space.txt", "space");
  MakeHostFile("notes.txt", "notes");
  MakeHostFile("\xE2\x82\xAC.txt", "euro");  // no CP437 form
  std::string listed = List("*.*", 0);
  // Names that fit 8.3 are only put in upper case, and ä (UTF-8) becomes CP437 0x8E, the capital.
  // The others get a number: the extra dot of a.b.c and the blank of "with space" are dropped, and
  // the euro sign becomes "_". Of README and readme, which are one name to DOS, the host's
  // upper-case one keeps it plain and the other becomes README~1.
  EXPECT_EQ(listed,
            "AB~1.C LONGFI~1.TXT NOTES.TXT P\x8EIV\x8E.TXT README README~1 WITHSP~1.TXT _~1.TXT");
  EXPECT_EQ(List("*.*", 0), listed) << "aliases stay the same";
  struct {
    const char* dos;
    const char* content;
  } back[] = {{"AB~1.C", "dots"},          {"longfi~1.txt", "long"}, {"Notes.Txt", "notes"},
              {"P\x84iv\x84.txt", "utf8"}, {"README", "upper"},      {"README~1", "lower"},
              {"WITHSP~1.TXT", "space"},   {"_~1.TXT", "euro"}};
  // Looking a name up ignores case in aliases and in CP437 letters too: 0x84 (ä) finds the name
  // listed with 0x8E (Ä). Each file has a content of its own, so the text shows which host file
  // was opened.
  for (auto& b : back) EXPECT_EQ(ReadAll(b.dos), b.content) << b.dos;

  // Creating a name that exists in another case empties that file, not a second one.
  int h;
  ASSERT_EQ(DosCreate("NOTES.TXT", h), 0);
  DosClose(h);
  EXPECT_EQ(HostContent("notes.txt"), "");
  EXPECT_FALSE(HostExists("NOTES.TXT"));
  // A new name is made as given, cut to 8.3 as DOS cuts it; CP437 becomes UTF-8.
  ASSERT_EQ(DosCreate("NEWFILENAME.TEXT", h), 0);
  DosClose(h);
  EXPECT_TRUE(HostExists("NEWFILEN.TEX"));
  ASSERT_EQ(DosCreate("\x8E\x99.TXT", h), 0);
  DosClose(h);
  EXPECT_TRUE(HostExists("\xC3\x84\xC3\x96.TXT"));
  // "NAME." is the name without an extension (masks make such names).
  ASSERT_EQ(DosCreate("NOEXT.", h), 0);
  DosClose(h);
  EXPECT_TRUE(HostExists("NOEXT"));
  EXPECT_EQ(ReadAll("noext."), "");
  EXPECT_EQ(ReadAll("README."), "upper");
}

TEST_F(DosfsTest, AttributesComeFromTheHost) {
  MakeHostFile("plain.txt", "x");
  MakeHostFile("locked.txt", "x");
  // The read-only attribute comes from the missing write permission on the host file.
  chmod(Host("locked.txt").c_str(), 0444);
  MakeHostFile(".profile", "x");
  MakeHostDir("sub");
  mkfifo(Host("pipe").c_str(), 0644);
  auto attrOf = [](const char* name) {
    // 0xFF equals none of the expected values, so a call that leaves the attribute unset cannot
    // pass by chance.
    uint8_t a = 0xFF;
    EXPECT_EQ(DosGetAttributes(name, a), 0) << name;
    return a;
  };
  EXPECT_EQ(attrOf("PLAIN.TXT"), kAttrArchive);
  EXPECT_EQ(attrOf("LOCKED.TXT"), kAttrArchive | kAttrReadOnly);
  // The leading dot makes the file hidden and is left out of the alias, which is why .profile is
  // found as PROFIL~1.
  EXPECT_EQ(attrOf("PROFIL~1"), kAttrArchive | kAttrHidden);
  EXPECT_EQ(attrOf("SUB"), kAttrDirectory);
  EXPECT_EQ(attrOf("PIPE"), kAttrSystem);
  // Normal files always; hidden, system, directories only when asked; "." and ".." only
  // below a drive's root.
  EXPECT_EQ(List("*.*", 0), "LOCKED.TXT PLAIN.TXT");
  // The attribute argument adds kinds of entries to the normal files and does not narrow the list:
  // asking for archive gives the same names as asking for nothing.
  EXPECT_EQ(List("*.*", kAttrArchive), "LOCKED.TXT PLAIN.TXT");
  EXPECT_EQ(List("*.*", kAttrDirectory), "LOCKED.TXT PLAIN.TXT SUB");
  EXPECT_EQ(List("*.*", kAttrAnyFile), "LOCKED.TXT PIPE PLAIN.TXT PROFIL~1 SUB");
  ASSERT_EQ(DosChangeDirectory("SUB"), 0);
  EXPECT_EQ(List("*.*", kAttrDirectory), ". ..");
  EXPECT_EQ(List("..\\P*.*", 0), "PLAIN.TXT");
  // A pipe is never opened (it would block), a read-only file is not written.
  int h;
  EXPECT_EQ(DosOpen("..\\PIPE", kDosReadOnly, h), kDosAccessDenied);
  EXPECT_EQ(DosOpen("..\\LOCKED.TXT", kDosReadOnly, h), 0);
  DosClose(h);
  EXPECT_EQ(DosCreate("..\\LOCKED.TXT", h), kDosAccessDenied);
  EXPECT_EQ(DosDelete("..\\LOCKED.TXT"), kDosAccessDenied);
}

TEST_F(DosfsTest, SizesAndTimesOfEntries) {
  MakeHostFile("a.txt", std::string(12345, 'x'));
  // The first element, the access time, is left as it is; the second sets the modification time to
  // 21.12.2000 10:52:18. The year 20 counts from 1980 and the last field, 9, is in two-second
  // units.
  struct timespec times[2] = {
      {0, UTIME_OMIT},
      {UnpackDosTime(20u << 25 | 12 << 21 | 21 << 16 | 10 << 11 | 52 << 5 | 9), 0}};
  utimensat(AT_FDCWD, Host("a.txt").c_str(), times, 0);
  DosSearch s;
  ASSERT_EQ(DosFindFirst("A.TXT", 0, s), 0);
  EXPECT_EQ(s.entry.size, 12345u);
  EXPECT_EQ(s.entry.time, 20u << 25 | 12 << 21 | 21 << 16 | 10 << 11 | 52 << 5 | 9);
  int h;
  ASSERT_EQ(DosOpen("A.TXT", kDosReadWrite, h), 0);
  uint32_t packed = 0;
  EXPECT_EQ(DosGetFileTime(h, packed), 0);
  EXPECT_EQ(packed, s.entry.time);
  // 2.1.2010 03:04:10, set through the open handle. The search after the close must still find it,
  // so closing must not put another time in its place.
  EXPECT_EQ(DosSetFileTime(h, 30u << 25 | 1 << 21 | 2 << 16 | 3 << 11 | 4 << 5 | 5), 0);
  DosClose(h);
  ASSERT_EQ(DosFindFirst("A.TXT", 0, s), 0);
  EXPECT_EQ(s.entry.time, 30u << 25 | 1 << 21 | 2 << 16 | 3 << 11 | 4 << 5 | 5);
}

TEST_F(DosfsTest, DrivesAndCurrentDirectories) {
  MakeHostDir("work");
  MakeHostDir("work/deep");
  ShortStr path;
  // Drive 0 means the current drive; otherwise 1 is A:, so 3 is C: and 4 is D:.
  EXPECT_EQ(DosGetCurrentDirectory(0, path), 0);
  EXPECT_EQ(path, "D:\\");
  ASSERT_EQ(DosChangeDirectory("WORK\\DEEP"), 0);
  EXPECT_EQ(DosGetCurrentDirectory(4, path), 0);
  EXPECT_EQ(path, "D:\\WORK\\DEEP");
  char here[4096];
  // For the current drive the host process changes directory too, so relative host paths follow
  // the DOS directory.
  EXPECT_EQ(std::string(getcwd(here, sizeof here)), root + "/work/deep");
  // Changing another drive's directory leaves the current drive alone.
  EXPECT_EQ(DosChangeDirectory("C:\\"), 0);
  EXPECT_EQ(DosCurrentDrive(), 4);
  // Without a backslash after the colon the path starts from that drive's own current directory:
  // from D:\WORK\DEEP one level up is D:\WORK.
  EXPECT_EQ(DosChangeDirectory("D:.."), 0);
  EXPECT_EQ(DosGetCurrentDirectory(0, path), 0);
  EXPECT_EQ(path, "D:\\WORK");
  EXPECT_EQ(DosSetDrive(3), 0);
  EXPECT_EQ(DosGetCurrentDirectory(0, path), 0);
  EXPECT_EQ(path, "C:\\");
  // Host paths back to DOS paths, on the drive that holds them most closely.
  MakeHostFile("work/deep/Program-Name", "");
  ShortStr dos;
  // C: is the host's root and so holds this path as well; D: wins because its directory lies
  // closer. The last component comes back as its alias.
  EXPECT_EQ(DosPathOfHost(root + "/work/deep/Program-Name", dos), 0);
  EXPECT_EQ(dos, "D:\\WORK\\DEEP\\PROGRA~1");
  // "." and ".." are resolved before the path is matched to a drive. Further down, a host path
  // that does not exist or does not start at the root gives an error and no DOS path.
  EXPECT_EQ(DosPathOfHost(root + "/work/./deep/../deep", dos), 0);
  EXPECT_EQ(dos, "D:\\WORK\\DEEP");
  EXPECT_EQ(DosPathOfHost(root, dos), 0);
  EXPECT_EQ(dos, "D:\\");
  EXPECT_EQ(DosPathOfHost("/", dos), 0);
  EXPECT_EQ(dos, "C:\\");
  EXPECT_EQ(DosPathOfHost(root + "/missing", dos), kDosPathNotFound);
  EXPECT_EQ(DosPathOfHost("relative", dos), kDosPathNotFound);
  uint64_t free = 0;
  EXPECT_EQ(DosDiskFree(4, free), 0);
  EXPECT_GT(free, 0u);
}

TEST_F(DosfsTest, ErrorNumbersAsDosGivesThem) {
  MakeHostFile("file.txt", "x");
  MakeHostFile("other.txt", "y");
  MakeHostDir("dir");
  MakeHostFile("dir/inner.txt", "z");
  MakeHostDir("full");
  MakeHostFile("full/inner.txt", "z");
  // E: is a directory within D:, so one host directory is reached by two drives, and F: is mapped
  // to a directory that does not exist. InitDosfs must run again for the new map to count.
  platformOptions.drives = {{'D', root}, {'E', root + "/dir"}, {'F', root + "/missing"}};
  InitDosfs();
  ASSERT_EQ(DosSetDrive(4), 0);
  int h;
  DosSearch s;
  uint64_t free;
  // The calls run in the order of the rows while the array is being filled, before any result is
  // compared, so a row added here sees what the rows above it did. DIR is not empty either, but it
  // is the current directory of E:, and that error comes first; FULL shows the plain not-empty
  // case. A missing last component is "file not found" for open, delete and rename, a missing
  // directory before it "path not found".
  struct {
    const char* what;
    uint16_t got;
    uint16_t want;
  } cases[] = {
      {"open missing", DosOpen("NONE.TXT", kDosReadOnly, h), kDosFileNotFound},
      {"open in missing dir", DosOpen("NODIR\\FILE.TXT", kDosReadOnly, h), kDosPathNotFound},
      {"create in missing dir", DosCreate("NODIR\\NEW.TXT", h), kDosPathNotFound},
      {"file as directory", DosOpen("FILE.TXT\\X", kDosReadOnly, h), kDosPathNotFound},
      {"open a directory", DosOpen("DIR", kDosReadOnly, h), kDosAccessDenied},
      {"mkdir existing", DosMakeDirectory("DIR"), kDosAccessDenied},
      {"rmdir not empty", DosRemoveDirectory("FULL"), kDosAccessDenied},
      {"rmdir a drive's current", DosRemoveDirectory("DIR"), kDosCurrentDirectory},
      {"rmdir missing", DosRemoveDirectory("NODIR"), kDosPathNotFound},
      {"delete a directory", DosDelete("DIR"), kDosAccessDenied},
      {"delete missing", DosDelete("NONE.TXT"), kDosFileNotFound},
      {"rename onto existing", DosRename("FILE.TXT", "OTHER.TXT"), kDosAccessDenied},
      {"rename missing", DosRename("NONE.TXT", "NEW.TXT"), kDosFileNotFound},
      {"rename to another drive", DosRename("FILE.TXT", "C:\\TMP\\FILE.TXT"), kDosNotSameDevice},
      {"create new existing", DosCreateNew("FILE.TXT", h), kDosFileExists},
      {"find nothing", DosFindFirst("*.XYZ", 0, s), kDosNoMoreFiles},
      {"find in missing dir", DosFindFirst("NODIR\\*.*", 0, s), kDosPathNotFound},
      {"drive A", DosSetDrive(1), kDosNotReady},
      {"drive B file", DosOpen("B:X.TXT", kDosReadOnly, h), kDosNotReady},
      {"unmapped drive", DosSetDrive(17), kDosInvalidDrive},
      {"mapped drive gone", DosDiskFree(6, free), kDosNotReady},
      {"close a stranger", DosClose(0), kDosInvalidHandle},
      {"chdir to file", DosChangeDirectory("FILE.TXT"), kDosPathNotFound},
  };
  for (auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // inner.txt is still there, so the refused removal of DIR took nothing with it.
  EXPECT_EQ(ReadAll("E:\\INNER.TXT"), "z");

  // The current directory of any drive cannot be removed.
  ASSERT_EQ(DosMakeDirectory("EMPTY"), 0);
  ASSERT_EQ(DosChangeDirectory("EMPTY"), 0);
  // Linux itself lets a process remove the empty directory it stands in, so this refusal has to
  // come from dosfs. Once the drive has moved up, the same directory can be removed.
  EXPECT_EQ(DosRemoveDirectory("D:\\EMPTY"), kDosCurrentDirectory);
  ASSERT_EQ(DosChangeDirectory(".."), 0);
  EXPECT_EQ(DosRemoveDirectory("EMPTY"), 0);

  // Too many open files.
  struct rlimit old;
  getrlimit(RLIMIT_NOFILE, &old);
  // Only the soft limit is lowered, so the old value can be put back without privileges. The low
  // limit also keeps the loop below short, as it opens the same file until an open fails.
  struct rlimit low = {32, old.rlim_max};
  setrlimit(RLIMIT_NOFILE, &low);
  std::vector<int> handles;
  uint16_t e = 0;
  while ((e = DosOpen("FILE.TXT", kDosReadOnly, h)) == 0) handles.push_back(h);
  EXPECT_EQ(e, kDosTooManyOpenFiles);
  // The handles are closed and the limit restored before the checks that follow, which need to
  // open files again.
  for (int x : handles) DosClose(x);
  setrlimit(RLIMIT_NOFILE, &old);

  // The last file operation's number waits for the notice and is cleared by reading it.
  DosOpen("NONE.TXT", kDosReadOnly, h);
  DosFindFirst("*.*", 0, s);  // a search does not touch it
  EXPECT_EQ(TakeDosError(), kDosFileNotFound);
  EXPECT_EQ(TakeDosError(), 0);
}

TEST_F(DosfsTest, RenamesWithQuestionMarksKeepTheOldCharacters) {
  MakeHostFile("report.txt", "r");
  MakeHostFile("a.txt", "a");
  MakeHostFile("b.txt", "b");
  MakeHostFile("keep.doc", "k");
  MakeHostDir("olddir");
  // A "?" in the new name takes the old character at the same place: X and EPORT, then T and AK,
  // give XEPORT.TAK.
  EXPECT_EQ(DosRenameMatching("REPORT.TXT", "X?????.?AK"), 0);
  EXPECT_EQ(HostContent("XEPORT.TAK"), "r");
  // "?.TXT" matches only names of one character, here A and B. The "*" stands for question marks
  // to the end of the part, so each keeps its own name and changes only the extension.
  EXPECT_EQ(DosRenameMatching("?.TXT", "*.OLD"), 0);
  EXPECT_EQ(HostContent("A.OLD"), "a");
  EXPECT_EQ(HostContent("B.OLD"), "b");
  EXPECT_EQ(HostContent("keep.doc"), "k");
  EXPECT_EQ(DosRenameMatching("OLDDIR", "NEWDIR"), 0);
  EXPECT_EQ(List("*.*", kAttrDirectory), "A.OLD B.OLD KEEP.DOC NEWDIR XEPORT.TAK");
  EXPECT_EQ(DosRenameMatching("*.XYZ", "*.ABC"), kDosFileNotFound);
  // A rename onto an existing name is refused, where the host's own rename would replace the file;
  // the content of B.OLD is checked for that reason.
  EXPECT_EQ(DosRenameMatching("A.OLD", "B.OLD"), kDosAccessDenied);
  EXPECT_EQ(HostContent("B.OLD"), "b");
  // The plain rename moves between directories of a drive.
  EXPECT_EQ(DosRename("KEEP.DOC", "NEWDIR\\KEPT.DOC"), 0);
  EXPECT_EQ(HostContent("NEWDIR/KEPT.DOC"), "k");
}

TEST_F(DosfsTest, NamesFromOutsideCannotEscape) {
  MakeHostDir("inbox");
  ASSERT_EQ(DosChangeDirectory("INBOX"), 0);
  int h;
  // The current directory is INBOX, one level below the root, so two steps up or one step from the
  // root would leave the drive. A/B.TXT fails because "/" separates components and there is no
  // directory A. The rest hold control characters or dots that form no 8.3 name.
  const char* refused[] = {"..\\..\\ESCAPE.TXT", "\\..\\ESCAPE.TXT", "A/B.TXT", "../../ESCAPE.TXT",
                           "/../ESCAPE.TXT",     "X\x01.TXT",        "A..B",    "...",
                           "D:\\..\\ESCAPE.TXT", "BAD\x7F.TXT"};
  for (const char* name : refused) {
    // Only "not 0" is asked, for files and directories alike; which error a name gives is left
    // open here.
    EXPECT_NE(DosCreate(name, h), 0) << name;
    EXPECT_NE(DosMakeDirectory(name), 0) << name;
  }
  EXPECT_EQ(DosCreate("..\\OK.TXT", h), 0) << "one level up is still inside the drive";
  DosClose(h);
  EXPECT_TRUE(HostExists("OK.TXT"));
  struct stat st;
  // Looks on the host itself, beside the drive's directory, since a DOS path could not reach an
  // escaped file.
  EXPECT_NE(stat((root + "/../ESCAPE.TXT").c_str(), &st), 0);
  EXPECT_FALSE(HostExists("A"));
  // Names that DOS could not make are refused too.
  const char* invalid[] = {"TWO.DOT.S", "SP ACE.TXT", "WILD*.TXT", "Q?.TXT", "PLUS+.TXT"};
  // TWO.DOT.S is refused although a host file named a.b.c is listed under an alias: aliases are
  // given to names that already exist, while a new name has to be valid as typed.
  for (const char* name : invalid) EXPECT_EQ(DosCreate(name, h), kDosPathNotFound) << name;
}

TEST_F(DosfsTest, SlashesSeparateComponentsAsBackslashesDo) {
  // As typed by a Linux user: / for \, in any mix, from the root or the current directory.
  MakeHostDir("home");
  MakeHostDir("home/me");
  MakeHostFile("home/me/old.txt", "old");
  // A new file keeps the case it was typed in on the host, and directories are found whatever
  // their case; only the DOS listing further down shows the names in capitals.
  struct Case {
    const char* typed;
    const char* host;
  } cases[] = {{"/home/me/cap1.txt", "home/me/cap1.txt"},
               {"D:/home/me/CAP2.TXT", "home/me/CAP2.TXT"},
               {"home/me\\cap3.txt", "home/me/cap3.txt"},
               {"\\home/me/cap4.txt", "home/me/cap4.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    int h;
    ASSERT_EQ(DosCreate(c.typed, h), 0);
    DosClose(h);
    EXPECT_TRUE(HostExists(c.host));
  }
  EXPECT_EQ(ReadAll("/home/me/OLD.TXT"), "old");
  // Several slashes in a row count as one, and a slash at the end of a directory's path is
  // accepted below.
  EXPECT_EQ(ReadAll("//home//me///old.txt"), "old");
  EXPECT_EQ(List("/home/me/*.txt", kAttrArchive), "CAP1.TXT CAP2.TXT CAP3.TXT CAP4.TXT OLD.TXT");
  ASSERT_EQ(DosChangeDirectory("/home/me/"), 0);
  ShortStr cwd;
  ASSERT_EQ(DosGetCurrentDirectory(0, cwd), 0);
  EXPECT_EQ(cwd.str(), "D:\\HOME\\ME");
  ASSERT_EQ(DosChangeDirectory("../.."), 0);
  ASSERT_EQ(DosGetCurrentDirectory(0, cwd), 0);
  EXPECT_EQ(cwd.str(), "D:\\");
  EXPECT_EQ(DosChangeDirectory("/home/nobody"), kDosPathNotFound);
}

TEST_F(DosfsTest, FullDiskIsAShortWrite) {
  int h;
  ASSERT_EQ(DosCreate("BIG.DAT", h), 0);
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit low = {5000, old.rlim_max};
  // The file size limit plays the full disk. Without ignoring the signal, a write at the limit
  // would kill the test process instead of returning an error.
  signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &low);
  std::string data(8000, 'x');
  uint32_t done = 0;
  // As in DOS, a disk that fills up is not an error number: the call returns 0 and only the count,
  // 5000 of 8000, tells. A caller has to compare the count with what it asked for.
  EXPECT_EQ(DosWrite(h, data.data(), 8000, done), 0);
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(done, 5000u);
  DosClose(h);
}

// C: stands for "/", so joining drive directory, slash and name without care would give "//tmp". A
// component that exists comes back with its host spelling (/tmp, top.txt), a new one as it was
// given.
TEST_F(DosfsTest, HostPathsBelowTheHostRootHaveOneSlash) {
  std::string host;
  ASSERT_EQ(DosHostPath("C:\\TMP", host), 0);
  EXPECT_EQ(host, "/tmp");
  ASSERT_EQ(DosHostPath("C:\\NEWNAME.TXT", host), 0);  // one that creating would make
  EXPECT_EQ(host, "/NEWNAME.TXT");
  ASSERT_EQ(DosHostPath("C:\\", host), 0);
  EXPECT_EQ(host, "/");
  MakeHostFile("top.txt", "");
  ASSERT_EQ(DosHostPath("D:\\TOP.TXT", host), 0);
  EXPECT_EQ(host, root + "/top.txt");
}

TEST_F(DosfsTest, AliasesOfAFamilyOfManyNamesTakeTheLowestFreeNumber) {
  // Two families that share their first five characters, and two 8.3 names that take
  // numbers of theirs.
  char name[64];
  for (int i = 0; i < 1100; ++i) {
    std::snprintf(name, sizeof name, "Measurement %04d.data", i);
    // Each file holds its own host name, so reading through an alias tells which file the alias
    // stands for.
    MakeHostFile(name, name);
  }
  for (int i = 0; i < 12; ++i) {
    std::snprintf(name, sizeof name, "MeasuXing %02d.data", i);
    MakeHostFile(name, name);
  }
  MakeHostFile("MEASU~12.DAT", "MEASU~12.DAT");
  MakeHostFile("MEASUR~3.DAT", "MEASUR~3.DAT");
  // The X family comes first, as "X" sorts before "r": 00 to 08 take ~1 to ~9, 09 and 10 take
  // MEASU~10 and ~11, and 11 takes ~13 because 12 is in use. The other family skips its used 3, so
  // 0002 gets ~4 and 0007 gets ~9. With two digits both families share the base MEASU, where 10 to
  // 13 are gone, so 0008 goes on from 14.
  struct {
    const char* alias;
    const char* host;
  } expected[] = {
      {"MEASUX~1.DAT", "MeasuXing 00.data"},     {"MEASUX~9.DAT", "MeasuXing 08.data"},
      {"MEASU~10.DAT", "MeasuXing 09.data"},     {"MEASU~13.DAT", "MeasuXing 11.data"},
      {"MEASUR~1.DAT", "Measurement 0000.data"}, {"MEASUR~4.DAT", "Measurement 0002.data"},
      {"MEASUR~9.DAT", "Measurement 0007.data"}, {"MEASU~14.DAT", "Measurement 0008.data"},
      {"MEASU~99.DAT", "Measurement 0093.data"}, {"MEAS~100.DAT", "Measurement 0094.data"},
      {"MEAS~999.DAT", "Measurement 0993.data"}, {"MEA~1000.DAT", "Measurement 0994.data"},
      {"MEA~1105.DAT", "Measurement 1099.data"}, {"MEASU~12.DAT", "MEASU~12.DAT"},
      {"MEASUR~3.DAT", "MEASUR~3.DAT"},
  };
  // The second pass asks for the same aliases again, which must not have moved after the first
  // look-ups.
  for (int pass = 0; pass < 2; ++pass)
    for (auto& e : expected) EXPECT_EQ(ReadAll(e.alias), e.host) << e.alias << " pass " << pass;
  std::string listed = List("*.*", 0);
  std::istringstream words(listed);
  std::set<std::string> names;
  for (std::string w; words >> w;) EXPECT_TRUE(names.insert(w).second) << w << " twice";
  // 1100 and 12 long names and the two 8.3 names.
  EXPECT_EQ(names.size(), 1114u);
  EXPECT_EQ(List("*.*", 0), listed) << "aliases stay the same";
  // One name gone and another come: the others keep their aliases, the new one takes the
  // number that was given back.
  ASSERT_EQ(DosDelete("MEASUR~4.DAT"), 0);
  MakeHostFile("Measurement 9999.data", "new");
  // Numbering the directory afresh would give ~4 to Measurement 0003, the next in order, and shift
  // the names after it. The new name sorts last and still gets the free 4, so aliases already
  // given are kept.
  EXPECT_EQ(ReadAll("MEASUR~4.DAT"), "new");
  for (auto& e : expected) {
    if (std::string(e.alias) == "MEASUR~4.DAT") continue;
    EXPECT_EQ(ReadAll(e.alias), e.host) << e.alias;
  }
}

TEST_F(DosfsTest, ListingsFollowChangesMadeRightAfterThem) {
  // Changes beside dosfs, each within moments of the listing before it: where the file
  // system's clock is coarse, the directory's time stamps may not tell them apart.
  for (int i = 0; i < 50; ++i) {
    // The host name differs in each round while the alias is CHANGE~1.TXT every time. A listing
    // left over from the round before would lead to a file that is gone, and the content shows
    // that the new one was opened.
    std::string host = "Changed right after " + std::to_string(i) + ".txt";
    EXPECT_EQ(List("CHANGE*.*", 0), "") << i;
    MakeHostFile(host, std::to_string(i));
    EXPECT_EQ(List("CHANGE*.*", 0), "CHANGE~1.TXT") << i;
    EXPECT_EQ(ReadAll("CHANGE~1.TXT"), std::to_string(i));
    unlink(Host(host).c_str());
  }
}

namespace {
// Whether dosfs answers for the directory from the listing it keeps, not from a new read:
// two listings in a row are then one and the same.
bool ListingIsKept(const std::string& hostDir) {
  // The comparison is of pointers, not contents. As first still holds its listing, a second one
  // read anew cannot have the same address, so equal pointers mean the same object. A failed read
  // counts as not kept.
  std::shared_ptr<const dosfs::DirListing> first, second;
  return dosfs::ReadDirectory(hostDir, first) == 0 && dosfs::ReadDirectory(hostDir, second) == 0 &&
         first == second;
}
}  // namespace

TEST_F(DosfsTest, ListingsOfASettledDirectoryFollowItsChanges) {
  MakeHostDir("old");
  MakeHostFile("old/first long name.txt", "1");
  MakeHostFile("old/second long name.txt", "2");
  MakeHostDir("other");
  MakeHostFile("other/third long name.txt", "3");
  // Until its time stamps are old enough to tell every later change, which is when dosfs
  // starts to keep its listing: the changes below are checked against a kept listing.
  ASSERT_TRUE(WaitUntil([&] { return ListingIsKept(Host("old")); }, 30000, 50));
  EXPECT_EQ(List("OLD\\*.*", 0), "FIRSTL~1.TXT SECOND~1.TXT");
  EXPECT_EQ(List("OLD\\*.*", 0), "FIRSTL~1.TXT SECOND~1.TXT");
  MakeHostFile("old/fourth.txt", "4");
  EXPECT_EQ(List("OLD\\*.*", 0), "FIRSTL~1.TXT FOURTH.TXT SECOND~1.TXT");
  // Changed on the host behind dosfs's back: the old alias has to go and the new name get its own,
  // leading to the same content.
  rename(Host("old/first long name.txt").c_str(), Host("old/fifth long name.txt").c_str());
  EXPECT_EQ(List("OLD\\*.*", 0), "FIFTHL~1.TXT FOURTH.TXT SECOND~1.TXT");
  EXPECT_EQ(ReadAll("OLD\\FIFTHL~1.TXT"), "1");
  unlink(Host("old/fourth.txt").c_str());
  EXPECT_EQ(List("OLD\\*.*", 0), "FIFTHL~1.TXT SECOND~1.TXT");
  // Another directory in its place.
  rename(Host("old").c_str(), Host("gone").c_str());
  // The path OLD stays the same while another directory now stands behind it, so a listing
  // remembered by path alone would still show the old names.
  rename(Host("other").c_str(), Host("old").c_str());
  EXPECT_EQ(List("OLD\\*.*", 0), "THIRDL~1.TXT");
  EXPECT_EQ(ReadAll("OLD\\THIRDL~1.TXT"), "3");
  // And what dosfs itself changes.
  int h;
  ASSERT_EQ(DosCreate("OLD\\MADE.TXT", h), 0);
  DosClose(h);
  EXPECT_EQ(List("OLD\\*.*", 0), "MADE.TXT THIRDL~1.TXT");
}
