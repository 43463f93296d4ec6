// The state file on disk: written beside the old one and renamed over it, read back into
// the record and the ring, and refused whole when it is foreign or damaged; written back
// where it was found at the start, never over a file that is not a state file, and what
// could not be written told for stderr.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/line_speed.h"
#include "localfiles/dosfs/dosfs.h"
#include "platform/keys.h"
#include "shell/program_exit.h"
#include "shell/startup.h"
#include "shell/state_file.h"
#include "terminal_fixture.h"

namespace {

// Gives each test a fresh directory as the working directory, with no home directory set, so a
// plain name such as STATE.DAT means a file in dir.
struct StateFileIo : TerminalTest {
  std::string dir, previous;
  void SetUp() override {
    TerminalTest::SetUp();
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char tmpl[] = "/tmp/zanto-state-XXXXXX";
    dir = mkdtemp(tmpl);
    char cwd[4096];
    previous = getcwd(cwd, sizeof cwd);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // Comes after chdir, so that DOS names start from the test's own directory.
    InitDosfs();
    stateFileName = "STATE.DAT";
    homeDirectory.clear();
    // Drops lines that are still waiting, since the tests count exactly what their own writes
    // tell.
    TakeLinesToldAfterExit();
  }
  void TearDown() override {
    // Goes back first, so that the process does not stand in the directory being removed.
    chdir(previous.c_str());
    std::system(("rm -rf " + dir).c_str());
    TerminalTest::TearDown();
  }
  // Gives an empty string for a missing file too, so a size of 0 does not tell a missing file from
  // an empty one.
  std::string FileBytes(const std::string& name) {
    std::ifstream f(dir + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  // Fills the ring with n screens, the first all A, the second all B and so on, each cell a
  // character byte and an attribute byte. ringPos is left at the start of the last screen, so n
  // must be at least 1. Offsets are cut to 16 bits, which limits n at the other end.
  void FillScreens(int n) {
    for (int k = 0; k < n; ++k) {
      uint8_t image[kScreenBytes];
      for (int i = 0; i < kScreenBytes; i += 2) {
        image[i] = uint8_t('A' + k);
        image[i + 1] = 0x07;
      }
      RingWrite(uint16_t(k * kScreenBytes), image, kScreenBytes);
    }
    ringPos = uint16_t((n - 1) * kScreenBytes);
  }
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
  }
  // The names in the directory, but those given.
  std::vector<std::string> OtherFiles(std::initializer_list<std::string> known) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      std::string n = e.path().filename().string();
      if (std::find(known.begin(), known.end(), n) == known.end()) names.push_back(n);
    }
    return names;
  }
  // A DOS name for a directory below the test's one.
  static ShortStr Dos(const std::string& hostPath) {
    ShortStr name;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(DosPathOfHost(hostPath, name), kDosOk);
    return name;
  }
};

TEST_F(StateFileIo, WrittenAndReadBackWithTheLastScreenShown) {
  savedState.lineSpeed = 2400;
  savedState.terminalType = 0;
  savedState.serialPort = 2;
  screensToKeep = 2;
  // Three screens with two to keep: A is dropped, and B and C go to the file.
  FillScreens(3);
  WriteStateFile();
  std::string bytes = FileBytes("STATE.DAT");
  // The record comes first, and the kept screens follow it with nothing between or after.
  ASSERT_EQ(bytes.size(), size_t(kSavedStateSize + 2 * kScreenBytes));
  EXPECT_EQ(bytes.substr(9497, 16), "ZANTO parametrit");
  EXPECT_EQ(OtherFiles({"STATE.DAT"}), std::vector<std::string>{}) << "no temporary file is left";
  EXPECT_EQ(TakeLinesToldAfterExit(), std::vector<std::string>{});

  // Puts the start values back, so that what is checked below can come from the file alone. The
  // name is set again after it, and ringPos gets a value that the read has to replace.
  InitShellUnit();
  stateFileName = "STATE.DAT";
  ringPos = 12345;
  ASSERT_TRUE(ReadStateFile());
  EXPECT_EQ(uint16_t(savedState.lineSpeed), 2400);
  EXPECT_EQ(uint16_t(savedState.serialPort), 2);
  EXPECT_EQ(ringPos, kScreenBytes);  // the second of the two screens read
  uint8_t first[2], last[2];
  // The screens read back start at offset 0 of the ring, so B, once the second screen, is now the
  // first.
  RingRead(0, first, 2);
  RingRead(ringPos, last, 2);
  EXPECT_EQ(first[0], 'B');
  EXPECT_EQ(last[0], 'C');
}

TEST_F(StateFileIo, SpeedsAboveTheFieldAreStoredAsHundredsAndReadBack) {
  // The field keeps its two bytes: what fits stands as it is, 115200 and 230400 as
  // hundreds of baud, a value no older file holds.
  struct Case {
    uint32_t speed;
    uint16_t stored;
  } cases[] = {{110, 110},     {19200, 19200}, {38400, 38400},
               {57600, 57600}, {115200, 1152}, {230400, 2304}};
  screensToKeep = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    SetLineSpeed(c.speed);
    WriteStateFile();
    std::string bytes = FileBytes("STATE.DAT");
    ASSERT_EQ(bytes.size(), size_t(kSavedStateSize));
    // The low byte comes first: 115200 is stored as 1152, which is 0x80 and then 0x04.
    EXPECT_EQ(uint8_t(bytes[1026]) | uint8_t(bytes[1027]) << 8, c.stored);
    // Another speed in memory, so that the right one afterwards must have come from the file.
    savedState.lineSpeed = 9600;
    ASSERT_TRUE(ReadStateFile());
    EXPECT_EQ(LineSpeed(), c.speed);
  }
}

TEST_F(StateFileIo, NoScreensKeptWritesTheRecordOnly) {
  screensToKeep = 0;
  WriteStateFile();
  EXPECT_EQ(FileBytes("STATE.DAT").size(), size_t(kSavedStateSize));
  stateFileName.clear();
  // Removes the file written above. If the call without a name made it again, its size would not
  // be 0.
  std::remove((dir + "/STATE.DAT").c_str());
  WriteStateFile();  // no name: nothing is written
  EXPECT_EQ(FileBytes("STATE.DAT").size(), 0u);
}

TEST_F(StateFileIo, ANewStateReplacesTheOld) {
  screensToKeep = 1;
  savedState.lineSpeed = 300;
  WriteStateFile();
  savedState.lineSpeed = 9600;
  WriteStateFile();
  InitShellUnit();
  stateFileName = "STATE.DAT";
  ASSERT_TRUE(ReadStateFile());
  EXPECT_EQ(uint16_t(savedState.lineSpeed), 9600);
}

TEST_F(StateFileIo, DamagedFileShowsTheNoticeAndKeepsTheState) {
  screensToKeep = 2;
  FillScreens(2);
  WriteStateFile();
  std::string bytes = FileBytes("STATE.DAT");
  // The record itself is whole and only the last screen is short, yet nothing of the file may be
  // taken.
  bytes.resize(bytes.size() - 1);  // one screen byte short
  std::ofstream(dir + "/STATE.DAT", std::ios::binary) << bytes;

  InitShellUnit();
  stateFileName = "STATE.DAT";
  // These two fare differently when the read fails: the speed stays 4800, while the mask goes back
  // to its start value.
  savedState.lineSpeed = 4800;
  savedState.localMask = "OLD.*";
  bool noticeSeen = false;
  // The notice waits for a key, so the script presses one when it appears and notes that it was
  // seen.
  Script({{[&] {
             return noticeSeen = ScreenHas(" Talletus ei onnistunut!  Jatka painamalla jotakin !");
           },
           Typed(" ")}});
  EXPECT_FALSE(ReadStateFile());
  EXPECT_TRUE(noticeSeen);
  EXPECT_EQ(uint16_t(savedState.lineSpeed), 4800);
  // The start values of the file managers and files.
  EXPECT_EQ(savedState.localMask, std::string_view("*.*"));
  EXPECT_EQ(savedState.hostMask, std::string_view("*.*;*"));
  EXPECT_EQ(savedState.ownPc, std::string_view(" "));
}

TEST_F(StateFileIo, MissingFileIsNotTaken) {
  Script({{[] { return ScreenHas("Talletus ei onnistunut!"); }, Typed(" ")}});
  EXPECT_FALSE(ReadStateFile());
  // Reading the error also clears it, so this checks that the failed open left none for later code
  // to find.
  EXPECT_EQ(TakeDosError(), 0) << "the notice told it; no I/O error waits";
}

TEST_F(StateFileIo, WrittenBackWhereItWasFoundWhereverTheProgramWentSince) {
  std::filesystem::create_directories(dir + "/home");
  std::filesystem::create_directories(dir + "/elsewhere");
  struct Case {
    const char* what;
    bool inHome;  // a state file waits in the home directory
    std::string expected;
  } cases[] = {
      {"a new state file: the start directory", false, "STATE.DAT"},
      {"found through the home directory", true, "home/STATE.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both places are emptied, and the current directory is set again below, because the case
    // before ended in elsewhere.
    std::filesystem::remove(dir + "/STATE.DAT");
    std::filesystem::remove(dir + "/home/STATE.DAT");
    ASSERT_EQ(DosChangeDirectory(Dos(dir)), kDosOk);
    homeDirectory = Dos(dir + "/home");
    homeDirectory.Append('\\');
    screensToKeep = 0;
    if (c.inHome) {
      // Makes a genuine state file by writing one and moving it to the home directory. The write
      // has also settled the target, so that is reset, or the read would not have to search.
      ASSERT_TRUE(WriteStateFile());
      std::filesystem::rename(dir + "/STATE.DAT", dir + "/home/STATE.DAT");
      stateFileTarget = StateFileTarget{};
    }
    bool noticeSeen = false;
    Script({{[&] { return noticeSeen = ScreenHas("Talletus ei onnistunut!"); }, Typed(" ")}});
    // With no file anywhere the read fails and shows the notice, but the start directory is still
    // settled as the place for the later write.
    EXPECT_EQ(ReadStateFile(), c.inHome);
    EXPECT_EQ(noticeSeen, !c.inHome);
    // The local file manager goes elsewhere; the state goes back where it came from.
    ASSERT_EQ(DosChangeDirectory(Dos(dir + "/elsewhere")), kDosOk);
    savedState.lineSpeed = 1200;
    ASSERT_TRUE(WriteStateFile());
    EXPECT_EQ(FileBytes(c.expected).size(), size_t(kSavedStateSize));
    EXPECT_FALSE(std::filesystem::exists(dir + "/elsewhere/STATE.DAT"));
  }
  // A name given in the settings menu is found from where the program is then.
  stateFileName = "OTHER.DAT";
  // The target found before belongs to the old name. With a new name it is looked up again, from
  // the directory current now.
  ASSERT_TRUE(WriteStateFile());
  EXPECT_TRUE(std::filesystem::exists(dir + "/elsewhere/OTHER.DAT"));
}

TEST_F(StateFileIo, AFileThatIsNotAStateFileIsNeverWrittenOver) {
  std::string state(kSavedStateSize, '\0');
  screensToKeep = 0;
  ASSERT_TRUE(WriteStateFile());
  // Real bytes from a write, used whole for the older state file and one byte short for the
  // damaged one.
  state = FileBytes("STATE.DAT");
  std::string shortState = state.substr(0, kSavedStateSize - 1);
  // The second case is as long as a record with one screen, so its length alone does not give it
  // away. The cut one shows that a damaged state file is kept too, while an empty file holds
  // nothing to lose and is replaced.
  struct Case {
    const char* what;
    std::string bytes;  // what stands at the name before
    bool replaced;
    const char* why;
  } cases[] = {
      {"a text file", "my notes\n", false,
       "tiedosto ei ole ZANTOn tilatiedosto, eik\xC3\xA4 sit\xC3\xA4 kirjoitettu yli"},
      {"the size of a record, another signature", std::string(kSavedStateSize + kScreenBytes, 'x'),
       false, "tiedosto ei ole ZANTOn tilatiedosto, eik\xC3\xA4 sit\xC3\xA4 kirjoitettu yli"},
      {"a state file cut short", shortState, false,
       "tiedosto ei ole ZANTOn tilatiedosto, eik\xC3\xA4 sit\xC3\xA4 kirjoitettu yli"},
      {"an empty file", "", true, ""},
      {"an older state file", state, true, ""},
  };
  savedState.lineSpeed = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("NOTES.TXT", c.bytes);
    stateFileName = "NOTES.TXT";
    EXPECT_EQ(WriteStateFile(), c.replaced);
    std::vector<std::string> told = TakeLinesToldAfterExit();
    if (c.replaced) {
      EXPECT_EQ(FileBytes("NOTES.TXT").size(), size_t(kSavedStateSize));
      EXPECT_EQ(told, std::vector<std::string>{});
    } else {
      // A refused write leaves the old contents byte for byte.
      EXPECT_EQ(FileBytes("NOTES.TXT"), c.bytes);
      ASSERT_EQ(told.size(), 1u);
      // rfind with position 0 looks at the start of the line only, so this is a test for the
      // prefix.
      EXPECT_EQ(told[0].rfind("zanto: tilaa ei tallennettu tiedostoon " + dir + "/NOTES.TXT: ", 0),
                0u)
          << told[0];
      EXPECT_NE(told[0].find(c.why), std::string::npos) << told[0];
    }
    // Whether replaced or refused, no temporary file may stay in the directory.
    EXPECT_EQ(OtherFiles({"STATE.DAT", "NOTES.TXT"}), std::vector<std::string>{});
  }
}

TEST_F(StateFileIo, WhatCannotBeWrittenIsToldWithWhereItWasToGo) {
  std::filesystem::create_directories(dir + "/ADIR");
  std::filesystem::create_directories(dir + "/GONE");
  WriteFile("STATE.DAT", "x");
  std::filesystem::create_symlink(dir + "/NOTES.TXT", dir + "/LINK.DAT");
  WriteFile("NOTES.TXT", "my notes\n");
  // NOSUCH is missing from the start, so the line gives the name as typed. For the others the
  // place was found, and the line gives the host path. These lines are for stderr and carry UTF-8,
  // unlike the screen texts with their one-byte letters.
  struct Case {
    const char* name;
    std::string where;  // as the line names it
    const char* why;
  } cases[] = {
      {"NOSUCH\\STATE.DAT", "NOSUCH\\STATE.DAT", "hakemistoa ei l\xC3\xB6ydy"},
      {"ADIR", dir + "/ADIR", "se on hakemisto"},
      {"GONE\\STATE.DAT", dir + "/GONE/STATE.DAT", "hakemistoa ei l\xC3\xB6ydy"},
      {"LINK.DAT", dir + "/NOTES.TXT",
       "tiedosto ei ole ZANTOn tilatiedosto, eik\xC3\xA4 sit\xC3\xA4 kirjoitettu yli"},  // a link
                                                                                         // leads to
                                                                                         // its file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stateFileName = c.name;
    // Settles the target while GONE still exists, so that the write afterwards meets a directory
    // that has disappeared since.
    ResolveStateFile();
    if (c.where.find("GONE") != std::string::npos)
      std::filesystem::remove(dir + "/GONE");  // after the start, before the end
    EXPECT_FALSE(WriteStateFile());
    std::vector<std::string> told = TakeLinesToldAfterExit();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "zanto: tilaa ei tallennettu tiedostoon " + c.where + ": " + c.why)
        << told[0];
  }
  EXPECT_EQ(FileBytes("NOTES.TXT"), "my notes\n");
  // A rename over the link's own name would have put an ordinary file in its place.
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/LINK.DAT"));
}

TEST_F(StateFileIo, ALinkToAStateFileStaysALink) {
  std::filesystem::create_directories(dir + "/real");
  // REAL in the DOS name finds the host directory real, so case does not matter here.
  stateFileName = "REAL\\STATE.DAT";
  screensToKeep = 0;
  ASSERT_TRUE(WriteStateFile());
  std::filesystem::create_symlink(dir + "/real/STATE.DAT", dir + "/LINK.DAT");
  stateFileName = "LINK.DAT";
  savedState.lineSpeed = 600;
  // Must replace the file that the link leads to. Both checks are needed: the link is still a
  // link, and the file read under its real name holds the new speed of 600.
  ASSERT_TRUE(WriteStateFile());
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/LINK.DAT"));
  InitShellUnit();
  stateFileName = "REAL\\STATE.DAT";
  ASSERT_TRUE(ReadStateFile());
  EXPECT_EQ(uint16_t(savedState.lineSpeed), 600);
}

}  // namespace
