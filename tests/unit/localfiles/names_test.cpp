/*
 * Checks how DOS and VMS style paths are taken apart, how a name is fitted to a mask, and the
 * small text helpers around them. Tables pair an input with its expected result, and a failing row
 * is named by its input. The functions mostly hand back results through reference parameters, so
 * some variables start with a value no row expects. The characters that cut a name short are in
 * the global savedState, so the tests that depend on them set them first.
 */
#include "localfiles/names.h"

#include <gtest/gtest.h>

#include "core/saved_state.h"
#include "kermit/transfer.h"

namespace {

// Holds the three parts of a path so that one EXPECT_EQ compares them together; the defaulted
// operator compares member by member.
struct Split {
  std::string drive, directory, mask;
  bool operator==(const Split&) const = default;
};
// GoogleTest prints a mismatch through this operator. The bars keep empty parts visible: "B:"
// shows as [B:||*.*].
std::ostream& operator<<(std::ostream& o, const Split& s) {
  return o << "[" << s.drive << "|" << s.directory << "|" << s.mask << "]";
}

}  // namespace

// A last part with neither a dot nor a wildcard is a directory: "B:\UTIL" gives "\UTIL\" with the
// delimiter added, and the mask becomes "*.*". ".." is a directory too, in spite of its dots. With
// delimiter 0 there is nothing to add, so "NAME" stays a mask. A colon in front of the drive is
// dropped.
TEST(SplitPath, TableWithEachDelimiter) {
  struct Case {
    const char* path;
    uint8_t delimiter;
    Split want;
  } cases[] = {
      {"C:\\SYS\\ZANTO\\ZANTO.EXE", '\\', {"C:", "\\SYS\\ZANTO\\", "ZANTO.EXE"}},
      {"B:\\UTIL", '\\', {"B:", "\\UTIL\\", "*.*"}},
      {"B:", '\\', {"B:", "", "*.*"}},
      {"..\\DATA", '\\', {"", "..\\DATA\\", "*.*"}},
      {"..", '\\', {"", "..\\", "*.*"}},
      {"\\", '\\', {"", "\\", "*.*"}},
      {"*.TXT", '\\', {"", "", "*.TXT"}},
      {":C:X.Y", '\\', {"C:", "", "X.Y"}},
      {"SUB\\A?", '\\', {"", "SUB\\", "A?"}},
      {"NAME", 0, {"", "", "NAME"}},
      {"DUA0:[USER]X.TXT;3", ']', {"DUA0:", "[USER]", "X.TXT;3"}},
      {"[USER.SUB]", ']', {"", "[USER.SUB]", "*.*"}},
      {"..X", 0, {"", "..", "X"}},  // no delimiter to end the directory with
  };
  for (const Case& c : cases) {
    ShortStr drive, directory, mask;
    SplitPath(c.path, drive, directory, mask, c.delimiter);
    EXPECT_EQ((Split{drive.str(), directory.str(), mask.str()}), c.want) << c.path;
  }
}

// The drive ends at the first colon, so in "NODE::DISK:<DIR>F.X" the second colon already belongs
// to the directory. A forward slash comes back as a backslash, both in the directory and as the
// delimiter.
TEST(SplitPath, AutoChoosesTheDelimiterAndMaskPathNumbersTheDrive) {
  struct Case {
    const char* path;
    uint8_t delimiter;
    Split want;
  } cases[] = {
      {"DUA0:[USER.SUB]*.TXT;*", ']', {"DUA0:", "[USER.SUB]", "*.TXT;*"}},
      {"NODE::DISK:<DIR>F.X", '>', {"NODE:", ":DISK:<DIR>", "F.X"}},
      {"C:\\DOS\\*.COM", '\\', {"C:", "\\DOS\\", "*.COM"}},
      {"FILE.TXT", 0, {"", "", "FILE.TXT"}},
      // A DOS path typed the Linux way.
      {"/HOME/ME/*.TXT", '\\', {"", "\\HOME\\ME\\", "*.TXT"}},
      {"C:/TMP", '\\', {"C:", "\\TMP\\", "*.*"}},
      {"../DATA/X.Y", '\\', {"", "..\\DATA\\", "X.Y"}},
  };
  for (const Case& c : cases) {
    ShortStr drive, directory, mask;
    // No row expects 99, so the call has to write the delimiter even when it finds none and
    // reports 0.
    uint8_t delimiter = 99;
    SplitPathAuto(c.path, drive, directory, mask, delimiter);
    EXPECT_EQ(delimiter, c.delimiter) << c.path;
    EXPECT_EQ((Split{drive.str(), directory.str(), mask.str()}), c.want) << c.path;
  }
  ShortStr drive, directory, mask;
  // The drive letter may be in lower case: "b:" gives 2. The second call reuses the variable, so a
  // mask without a drive must set it back to 0.
  uint8_t number = 9;
  SplitMaskPath("b:\\UTIL", number, drive, directory, mask);
  EXPECT_EQ(number, 2);
  SplitMaskPath("*.*", number, drive, directory, mask);
  EXPECT_EQ(number, 0);
}

// In a mask "?" takes the source character at its own position, or a space when the source is too
// short, and "*" takes the rest up to the limit. So "REPORT" through "X*" is "XEPORT": the star
// goes on from the second letter. Wildcards and slashes in the source itself become underscores.
TEST(Masks, MaskPartAndApplyMask) {
  savedState.cutCharacters = ";";
  struct PartCase {
    const char* source;
    const char* mask;
    int max;
    const char* want;
  } parts[] = {
      {"XY", "A?C", 8, "AYC"},       {"X", "A?C", 8, "A C"},
      {"REPORT", "*", 8, "REPORT"},  {"LONGNAME1", "*", 8, "LONGNAME"},
      {"TXT;3", "*", 3, "TXT"},      {"FILE.TXT", "*", 3, "FIL"},
      {"A?B*C", "*", 8, "A_B_C"},    {"\\ETC\\X", "*", 8, "_ETC_X"},
      {"A/B", "*", 8, "A_B"},        {"REPORT", "X*", 8, "XEPORT"},
      {"AB", "??????", 8, "AB    "}, {"ANY", "BAK", 3, "BAK"},
      {"NAME", "", 8, ""},
  };
  for (const PartCase& c : parts) {
    // MaskPart overwrites its mask with the result, so each row works on a copy and the message
    // can still show the original.
    ShortStr mask = c.mask;
    MaskPart(c.source, mask, c.max);
    EXPECT_EQ(mask.str(), c.want) << c.source << " / " << c.mask;
  }
  // The name divides at its first dot: "MY.FILE.TXT" has the extension "FILE.TXT", cut to "FIL".
  // The dot is written even when no extension follows. Where the last part counts as a directory,
  // the default mask "*.*" is left as the name, and its two stars turn into "_._".
  struct Case {
    const char* name;
    const char* mask;
    int maxName, maxExtension;
    const char* want;
  } cases[] = {
      {"REPORT.TXT;3", "*.*", 8, 3, "REPORT.TXT"},
      {"MY.FILE.TXT", "*.*", 8, 3, "MY.FIL"},
      {"REPORT.TXT", "*.BAK", 8, 3, "REPORT.BAK"},
      {"REPORT.TXT", "*.BA?", 8, 3, "REPORT.BAT"},
      {"README", "*.*", 8, 3, "README."},
      {"DUA0:[USER]LETTER.TXT;12", "C:\\IN\\*.*", 8, 3, "C:\\IN\\LETTER.TXT"},
      {"..\\..\\ETC\\PASSWD.", "*.*", 8, 3, "PASSWD."},  // the directories are dropped
      {"..\\..\\ETC\\PASSWD", "*.*", 8, 3, "_._"},       // a last part without a dot is a directory
      {"A:B.C", "*.*", 8, 3, "B.C"},
      {"]\\ETC\\CRON.D\\X", "*.*", 8, 3, "_ETC_CRO.D_X"},  // no directory from the name
      {"../../ETC/PASSWD.", "*.*", 8, 3, "PASSWD."},
      {"LETTER.TXT", "/TMP/IN/*.*", 8, 3, "\\TMP\\IN\\LETTER.TXT"},  // the user's mask picks it
      {"VERYLONGNAME.EXTENSION", "*.*", 50, 30, "VERYLONGNAME.EXTENSION"},
  };
  for (const Case& c : cases) {
    ShortStr result;
    ApplyMask(c.name, c.mask, c.maxName, c.maxExtension, result);
    EXPECT_EQ(result.str(), c.want) << c.name << " / " << c.mask;
  }
  // The cut works on the name and the extension separately: "A,B" ends at the comma, yet ".TXT"
  // after it survives.
  savedState.cutCharacters = ";,";
  ShortStr result;
  ApplyMask("A,B.TXT", "*.*", 8, 3, result);
  EXPECT_EQ(result.str(), "A.TXT");
  // The state is global and outlives this test, so the usual set is put back.
  savedState.cutCharacters = ";";
}

// The directory comes from the initial name, not from the mask. The "?" row keeps all of "REPORT"
// and loses the extension but not the dot.
TEST(Masks, BuildNameFromMask) {
  struct Case {
    const char* initial;
    const char* mask;
    const char* want;
  } cases[] = {
      {"REPORT.TXT", "*.BAK", "REPORT.BAK"},
      {"C:\\DIR\\REPORT.TXT", "*.BAK", "C:\\DIR\\REPORT.BAK"},
      {"REPORT.TXT", "?", "REPORT."},
      {"REPORT.TXT", "REPORT.TXT", "REPORT.TXT"},
      {"README", "*.DOC", "README.DOC"},
  };
  for (const Case& c : cases) {
    ShortStr result;
    BuildNameFromMask(c.initial, c.mask, result);
    EXPECT_EQ(result.str(), c.want) << c.initial << " / " << c.mask;
  }
}

TEST(Text, TranslateAndSplitWords) {
  ShortStr t = "A?B*C.D";
  // The two sets go in pairs by position: "?" and "*" become "_", and "." becomes "-".
  Translate(t, "?*.", "__-");
  EXPECT_EQ(t.str(), "A_B_C-D");
  ShortStr words[kMaxWords];
  int count = -1;
  SplitWords("  12   21-DEC-2000 10:52 ", " ", words, count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(words[0].str(), "12");
  EXPECT_EQ(words[1].str(), "21-DEC-2000");
  EXPECT_EQ(words[2].str(), "10:52");
  // Every character of the set separates words, and a run of them makes no empty word.
  SplitWords("a,,b;c", ",;", words, count);
  EXPECT_EQ(count, 3);
  SplitWords("", " ", words, count);
  EXPECT_EQ(count, 0);
  // The array has room for kMaxWords words, so a longer line must stop there and not write past
  // its end.
  std::string many;
  for (int i = 0; i < 50; ++i) many += "w ";
  SplitWords(ShortStr(many), " ", words, count);
  EXPECT_EQ(count, kMaxWords);
}

// The codes above 0x7F are those of the DOS code page, where 0x84 is ä and 0x8E is Ä. "{" comes
// right after "z" and guards the upper end of the letter range.
TEST(Text, UpCaseAndCompare) {
  EXPECT_EQ(UpCaseFinnish('a'), 'A');
  EXPECT_EQ(UpCaseFinnish('z'), 'Z');
  EXPECT_EQ(UpCaseFinnish('{'), '{');
  EXPECT_EQ(UpCaseFinnish(0x81), 0x9A);
  EXPECT_EQ(UpCaseFinnish(0x84), 0x8E);
  EXPECT_EQ(UpCaseFinnish(0x86), 0x8F);
  EXPECT_EQ(UpCaseFinnish(0x94), 0x99);
  EXPECT_EQ(UpCaseFinnish(0x82), 0x82);  // é has no upper case here
  ShortStr s = "p\x84iv\x84 ok";
  UpCaseString(s);
  EXPECT_EQ(s.str(), "P\x8EIV\x8E OK");
  EXPECT_EQ(CompareNoCase("abc", "ABC"), 0);
  EXPECT_EQ(CompareNoCase("abc", "ABD"), -1);
  // With an equal beginning the longer string is the greater one.
  EXPECT_EQ(CompareNoCase("abcd", "ABC"), 1);
  EXPECT_EQ(CompareNoCase("\x84", "\x8E"), 0);
}

TEST(Text, PaddingAndNumbers) {
  EXPECT_EQ(PadRight("ABCDEFGH", 6).str(), "ABCDEF");
  EXPECT_EQ(PadRight("AB", 5).str(), "AB   ");
  EXPECT_EQ(PadRight("AB", 0).str(), "");
  // A ShortStr holds at most 255 characters, so longer results are cut there, here and in the
  // repeat and concatenation checks below.
  EXPECT_EQ(PadRight("AB", 300).size(), 255);
  EXPECT_EQ(HexByte(0x0A).str(), "0A");
  EXPECT_EQ(HexByte(0xFF).str(), "FF");
  EXPECT_EQ(RepeatString("ab", 3).str(), "ababab");
  EXPECT_EQ(RepeatString("ab", 0).str(), "");
  EXPECT_EQ(RepeatString("ab", -2).str(), "");
  EXPECT_EQ(RepeatString("abc", 200).size(), 255);
  ShortStr t = "NAME   ";
  TrimRight(t);
  EXPECT_EQ(t.str(), "NAME");
  t = "   ";
  TrimRight(t);
  EXPECT_EQ(t.str(), "");
  EXPECT_EQ(TwoDigits(7).str(), "07");
  EXPECT_EQ(TwoDigits(0).str(), "00");
  EXPECT_EQ(TwoDigits(59).str(), "59");
  // Two digits are the least width, not a limit.
  EXPECT_EQ(TwoDigits(123).str(), "123");
  EXPECT_EQ(Concat({"Tuhotaanko ", "A.TXT", " (k/e)? >"}).str(), "Tuhotaanko A.TXT (k/e)? >");
  EXPECT_EQ(Concat({std::string(200, 'a'), std::string(100, 'b')}).size(), 255);
}

TEST(Text, DetailsLineAndCellAttributes) {
  FileEntry e;
  e.name = "REPORT.TXT";
  e.attr = kAttrArchive | kAttrReadOnly;
  // A packed DOS time: the date is in the high word, with years counted from 1980, and seconds are
  // stored halved. 20 gives 2000 and 3 gives 06 seconds.
  e.time = uint32_t(20 << 9 | 12 << 5 | 1) << 16 | (9 << 11 | 5 << 5 | 3);
  e.size = 6144;
  EXPECT_EQ(DetailsLine(e).str(), "REPORT.TXT    R    A  01.12.2000  09:05:06      6144 byte");
  e.name = "SUB";
  e.attr = kAttrDirectory | kAttrHidden | kAttrSystem;
  e.size = 0;
  // Each attribute letter has its own column, so a missing one leaves a blank. The 22 characters
  // end just before the date.
  EXPECT_EQ(DetailsLine(e).str().substr(0, 22), "SUB            HS D   ");
  // A cell has its character in the low byte and its attribute in the high byte; only the high
  // byte may change, and only in the first two cells.
  uint16_t cells[3] = {0x0741, 0x0742, 0x0743};
  SetCellAttributes(cells, 2, 0x70);
  EXPECT_EQ(cells[0], 0x7041);
  EXPECT_EQ(cells[1], 0x7042);
  EXPECT_EQ(cells[2], 0x0743);
}

// Unlike ApplyMask, a last part without a dot is still a file name here, so "../../ETC/PASSWD"
// gives "PASSWD" and no dot is added. In the last row both kinds of slash are cut from the header.
TEST(Masks, AReceivedNameNeverPicksItsDirectoryATypedTemplateDoes) {
  // "/" in a typed template is a directory; in a name from the host it is only cut away.
  savedState.cutCharacters = ";";
  struct Case {
    const char* header;
    const char* localTemplate;
    const char* want;
  } cases[] = {{"SUB/NOTES.TXT", "*.*", "NOTES.TXT"},
               {"../../ETC/PASSWD", "*.*", "PASSWD"},
               {"/ETC/CRON.D/X", "*.*", "X"},
               {"DUA0:[USER]LETTER.TXT;2", "/TMP/IN/*.*", "\\TMP\\IN\\LETTER.TXT"},
               {"A/B\\C.TXT", "C:/IN/*.*", "C:\\IN\\C.TXT"}};
  for (const Case& c : cases) {
    ShortStr local;
    ReceivedFileName(c.header, c.localTemplate, local);
    EXPECT_EQ(local.str(), c.want) << c.header << " / " << c.localTemplate;
  }
}
