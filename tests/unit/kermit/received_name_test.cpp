// The local name a received file header gives: only its last part, through the template,
// and always a name DOS can create in the current directory.
#include <gtest/gtest.h>

#include "core/saved_state.h"
#include "kermit/transfer.h"
#include "localfiles/dosfs/dosfs.h"

namespace {

TEST(ReceivedFileName, AnyHeaderGivesANameThatCanBeCreatedHere) {
  savedState.cutCharacters = ShortStr(";");
  struct Case {
    const char* header;
    const char* templ;
    const char* local;
  } cases[] = {
      {"REPORT.TXT", "*.*", "REPORT.TXT"},
      {"DUA0:[USER.SUB]REPORT.TXT;3", "*.*", "REPORT.TXT"},
      {"/etc/cron.d/x", "*.*", "x"},
      {"C:\\DOS\\..\\AUTOEXEC.BAT", "*.*", "AUTOEXEC.BAT"},
      {"..", "*.*", "NIMETON"},
      {".hidden", "*.*", "hidden"},
      {"a\x01"
       "b.txt",
       "*.*", "a_b.txt"},
      {"LONGER_THAN_EIGHT.TEXT", "*.*", "LONGER_T.TEX"},
      {"DATA.TXT;12", "*.BAK", "DATA.BAK"},
      // Characters no DOS name holds once the rules above have run.
      {"A[B.TXT", "*.*", "A_B.TXT"},
      {"[.SUB", "*.*", "_.SUB"},
      {"a b.txt", "*.*", "a_b.txt"},
      {"x+y=z.c", "*.*", "x_y_z.c"},
      {"\"Q\"<1>|.TXT", "*.*", "_.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    ShortStr local;
    ReceivedFileName(ShortStr(c.header), ShortStr(c.templ), local);
    EXPECT_EQ(local.str(), c.local);
    for (int i = 1; i <= local.size(); ++i)
      EXPECT_TRUE(local[i] == '.' || DosNameCharacter(local[i])) << local.str();
  }
}

}  // namespace
