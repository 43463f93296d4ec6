// The pieces of the host's answers and of ALT-M's masks, each on its own: the size line,
// SHOW QUOTA's two lines, a directory's brackets, DOS-style paths made into VMS ones.
#include <gtest/gtest.h>

#include <string>

#include "core/saved_state.h"
#include "hostfiles/host_file_manager.h"
#include "hostfiles/host_listing.h"

namespace {

TEST(SizeLine, ThreeWordsGiveSizeDateAndTime) {
  struct Case {
    const char* line;
    int32_t bytes;
    const char* date;
    const char* time;
  } cases[] = {
      {"      12  21-DEC-2000 10:52", 6144, "21-DEC-2000", "10:52"},
      {"       2  21-DEC-2000 10:52:11.25", 1024, "21-DEC-2000", "10:52:11.25"},
      {"x  21-DEC-2000 10:52", 0, "21-DEC-2000", "10:52"},  // not a number: no size
      {"12  21-DEC-2000", 0, "", ""},                       // two words: nothing
      {"12 21-DEC-2000 10:52 extra", 0, "", ""},            // four words: nothing
      {"", 0, "", ""},
      // More blocks than 32 bits of bytes hold: the most that they hold.
      {"4194304 21-DEC-2000 10:52", INT32_MAX, "21-DEC-2000", "10:52"},
      {"99999999999 21-DEC-2000 10:52", 0, "21-DEC-2000", "10:52"},
      {"1 ABCDEFGHIJKLMNOPQRSTUVWXYZ 10:52", 512, "ABCDEFGHIJKLMNOPQRST", "10:52"},
  };
  for (const Case& c : cases) {
    HostEntry e;
    ParseSizeLine(ShortStr(c.line), e);
    EXPECT_EQ(e.sizeBytes, c.bytes) << c.line;
    EXPECT_EQ(e.date.str(), c.date) << c.line;
    EXPECT_EQ(e.time.str(), c.time) << c.line;
  }
}

TEST(Quota, TwoLinesWithoutBlanksAndCommas) {
  struct Case {
    const char* line1;
    const char* line2;
    const char* row1;
  } cases[] = {
      {"User[USER]has7520blocksused2480available",
       "of10000authorizedandpermittedoverdraftof100blocksonDUA0",
       "Kaikkiaan 5000 kB  varattu 3760 kB  tilaa 1240 kB "},
      // As zanto-vmshost answers (tests/fixtures/vmshost/show_quota.bin).
      {"User[USER]has8blocksused9992available",
       "of10000authorizedandpermittedoverdraftof100blocksonDUA0",
       "Kaikkiaan 5000 kB  varattu 4 kB  tilaa 4996 kB "},
      // Counts beyond 16 bits, as today's quotas are.
      {"User[USER]has1500000blocksused2500001available", "of4000001authorizedandpermitted",
       "Kaikkiaan 2000001 kB  varattu 750000 kB  tilaa 1250001 kB "},
      // Another form: meaningless numbers, no error.
      {"%SYSTEM-F-NOQUOTA", "", "Kaikkiaan 0 kB  varattu 0 kB  tilaa 0 kB "},
      {"", "", "Kaikkiaan 0 kB  varattu 0 kB  tilaa 0 kB "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QuotaText(ShortStr(c.line1), ShortStr(c.line2)).str(), c.row1) << c.line1;
}

TEST(Directory, BracketsAndHomeDirectory) {
  struct Case {
    const char* directory;
    char open, close;
    const char* home;
  } cases[] = {
      {"DUA0:[USER]", '[', ']', "USER"},     {"DUA0:[USER.SUB.DEEP]", '[', ']', "USER"},
      {"DUA0:<USER.SUB>", '<', '>', "USER"}, {"NOBRACKETS", '[', ']', ""},
      {"DUA0:[USER", '[', ']', "USER"},
  };
  for (const Case& c : cases) {
    char open = 0, close = 0;
    ShortStr home;
    DirectoryParts(ShortStr(c.directory), open, close, home);
    EXPECT_EQ(open, c.open) << c.directory;
    EXPECT_EQ(close, c.close) << c.directory;
    EXPECT_EQ(home.str(), c.home) << c.directory;
  }
}

TEST(HostMask, DosPathsBecomeVmsDirectories) {
  savedState.cutCharacters = ";";
  struct Case {
    const char* typed;
    char open, close;
    const char* setDefault;  // the directory given to SET DEFAULT, empty for none
    const char* mask;        // what stays as the mask
  } cases[] = {
      {"..\\SUB\\*.TXT", '[', ']', "[-.SUB]", "*.TXT"},
      {"SUB\\", '[', ']', "[.SUB]", "*.*"},
      {"[X.Y]*.C", '[', ']', "[X.Y]", "*.C"},
      {"..\\", '[', ']', "[-]", "*.*"},
      {"..\\..\\*.*", '[', ']', "[-.-]", "*.*"},
      {"\\", '[', ']', "[USER]", "*.*"},
      {"\\A\\B\\*.LIS", '[', ']', "[A.B]", "*.LIS"},
      {"SUB\\DEEP\\X.C;2", '<', '>', "<.SUB.DEEP>", "X.C;2"},
      {"DUA0:\\SUB\\", '[', ']', "DUA0:[SUB]", "*.*"},
      {"<.SUB>*.*", '<', '>', "<.SUB>", "*.*"},
      {"DUA1:*.DAT", '[', ']', "DUA1:", "*.DAT"},
      {"*.*;*", '[', ']', "", "*.*;*"},
      {"A.B", '[', ']', "", "A.B"},
  };
  for (const Case& c : cases) {
    ShortStr mask(c.typed);
    DosPathToVms(mask, ShortStr("USER"), c.open, c.close);
    ShortStr directory = TakeDirectory(mask);
    EXPECT_EQ(directory.str(), c.setDefault) << c.typed;
    EXPECT_EQ(mask.str(), c.mask) << c.typed;
  }
}

}  // namespace
