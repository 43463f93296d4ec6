// The state file on disk: written beside the old one and renamed over it, read back into
// the record and the ring, and refused whole when it is foreign or damaged.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "localfiles/dosfs/dosfs.h"
#include "platform/keys.h"
#include "shell/line_speed.h"
#include "shell/state_file.h"
#include "terminal_fixture.h"

namespace {

struct StateFileIo : TerminalTest {
  std::string dir, previous;
  void SetUp() override {
    TerminalTest::SetUp();
    char tmpl[] = "/tmp/zanto-state-XXXXXX";
    dir = mkdtemp(tmpl);
    char cwd[4096];
    previous = getcwd(cwd, sizeof cwd);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    InitDosfs();
    stateFileName = "STATE.DAT";
    homeDirectory.clear();
  }
  void TearDown() override {
    chdir(previous.c_str());
    std::system(("rm -rf " + dir).c_str());
    TerminalTest::TearDown();
  }
  std::string FileBytes(const std::string& name) {
    std::ifstream f(dir + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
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
};

TEST_F(StateFileIo, WrittenAndReadBackWithTheLastScreenShown) {
  savedState.lineSpeed = 2400;
  savedState.terminalType = 0;
  savedState.serialPort = 2;
  screensToKeep = 2;
  FillScreens(3);
  WriteStateFile();
  std::string bytes = FileBytes("STATE.DAT");
  ASSERT_EQ(bytes.size(), size_t(kSavedStateSize + 2 * kScreenBytes));
  EXPECT_EQ(bytes.substr(9497, 16), "ZANTO parametrit");
  struct stat st;
  EXPECT_NE(stat((dir + "/STATE.DAT.new").c_str(), &st), 0) << "no temporary file is left";

  InitShellUnit();
  stateFileName = "STATE.DAT";
  ringPos = 12345;
  ASSERT_TRUE(ReadStateFile());
  EXPECT_EQ(uint16_t(savedState.lineSpeed), 2400);
  EXPECT_EQ(uint16_t(savedState.serialPort), 2);
  EXPECT_EQ(ringPos, kScreenBytes);  // the second of the two screens read
  uint8_t first[2], last[2];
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
  } cases[] = {{110, 110}, {19200, 19200}, {38400, 38400}, {57600, 57600},
               {115200, 1152}, {230400, 2304}};
  screensToKeep = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    SetLineSpeed(c.speed);
    WriteStateFile();
    std::string bytes = FileBytes("STATE.DAT");
    ASSERT_EQ(bytes.size(), size_t(kSavedStateSize));
    EXPECT_EQ(uint8_t(bytes[1026]) | uint8_t(bytes[1027]) << 8, c.stored);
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
  bytes.resize(bytes.size() - 1);  // one screen byte short
  std::ofstream(dir + "/STATE.DAT", std::ios::binary) << bytes;

  InitShellUnit();
  stateFileName = "STATE.DAT";
  savedState.lineSpeed = 4800;
  savedState.localMask = "OLD.*";
  bool noticeSeen = false;
  Script({{[&] { return noticeSeen = ScreenHas(" Talletus ei onnistunut!  Jatka painamalla jotakin !"); },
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
  EXPECT_EQ(TakeDosError(), 0) << "the notice told it; no I/O error waits";
}

}  // namespace
