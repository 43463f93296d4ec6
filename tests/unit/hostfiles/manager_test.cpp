// HostFileManager and AskHostName with keys, on the scripted host: directory changes by
// RETURN, the chosen name, marks and deletes, the typed question and ALT-Q.
#include <algorithm>
#include <string>

#include "host_fixture.h"
#include "hostfiles/host_file_manager.h"
#include "kermit/transfer.h"

namespace {

// ALT-V marks the file under the cursor and moves to the next name; ALT-A marks all files, ALT-I
// removes the marks, ALT-D deletes and ALT-S turns sizes on.
constexpr uint16_t kAltA = AltLetterKey('A'), kAltD = AltLetterKey('D'), kAltI = AltLetterKey('I'),
                   kAltS = AltLetterKey('S'), kAltV = AltLetterKey('V');

class ManagerTest : public HostFilesTest {
 protected:
  void SetUp() override {
    HostFilesTest::SetUp();
    // A bare NUL and prompt: the command is done with nothing to print. Without an entry here the
    // host would answer with its unrecognized-verb line.
    host.answers["SET DEFAULT"] = {"\0$ "s, "", 0};
    host.answers["Set protection"] = {"\0$ "s, "", 0};
    host.answers["Delete/NoConfirm"] = {"\0$ "s, "", 0};
    Directory(
        "\r\nDirectory DUA0:[USER]\r\n\r\nA.TXT;1\r\nB.TXT;1\r\nSUB.DIR;1\r\n\r\nTotal of 3 files.\r\n\0$ "s);
  }
  // The listing of directory has ended: row 3 is the last thing drawn.
  static std::function<bool()> Listed(const std::string& directory) {
    // Row 2 alone would be too early, as keys typed while the host is being read are dropped. The
    // directory is captured by value because the condition runs after Listed has returned.
    return [directory] { return Row(2) == "Hakemisto " + directory && !Row(3).empty(); };
  }
};

TEST_F(ManagerTest, ReturnOnADirectoryGoesThereAndOnAFileEndsWithItsName) {
  // Runs on the host's thread when the command line is complete and before it is answered, so the
  // subdirectory's listing is in place when the manager asks for it.
  host.onCommand = [this](const std::string& line) {
    if (line == "SET DEFAULT [.SUB]")
      Directory("\r\nDirectory DUA0:[USER.SUB]\r\n\r\nC.TXT;4\r\n\r\nTotal of 1 file.\r\n\0$ "s);
  };
  RunKeySteps(screen, {{Listed("DUA0:[USER]"), {kKeyRight, kKeyRight, kKeyEnter}},
                       {Listed("DUA0:[USER.SUB]"), {kKeyEnter}}});
  ShortStr name;
  HostFileManager(name, ShortStr("Vaihda hakemisto = RETURN"), 'K');
  EXPECT_EQ(name.str(), "C.TXT;4");
  EXPECT_TRUE(transferState.useRequestedName);
  std::vector<std::string> commands = host.Commands();
  ASSERT_GE(commands.size(), 3u);
  // The scripted host records CTRL-Y as ^Y: the manager interrupts the host before it asks
  // anything.
  EXPECT_EQ(commands.front(), "^Y");
  EXPECT_NE(std::find(commands.begin(), commands.end(), "SET DEFAULT [.SUB]"), commands.end());
  // The cursor has been on a directory: the host is interrupted at the end.
  EXPECT_EQ(commands.back(), "^Y");
}

TEST_F(ManagerTest, AltXEndsWithoutAName) {
  RunKeySteps(screen, {{Listed("DUA0:[USER]"), {kKeyAltX}}});
  // An old name must not survive ALT-X.
  ShortStr name("OLD");
  HostFileManager(name, ShortStr(""), ' ');
  EXPECT_TRUE(name.empty());
  EXPECT_EQ(lastKey, kKeyAltX);
}

TEST_F(ManagerTest, TwoMarkedFilesAreAskedForOneByOneWithoutTheEditingPrompt) {
  bool sawEditPrompt = false;
  auto asking = [&](const char* file) {
    // Each look at the question also notes the editing prompt if it is there. The parameter file
    // is copied because it is gone by the time the condition runs.
    return [&, file] {
      if (Row(3).rfind("Poistettava", 0) == 0) sawEditPrompt = true;
      return Row(3) == std::string("Tuhotaanko ") + file + " (K/E)";
    };
  };
  // ALT-V twice marks A.TXT;1 and B.TXT;1 and leaves the cursor on SUB. Then e keeps the first
  // file and k deletes the second. The last step also counts commands, because the screen of the
  // first listing would satisfy Listed as well.
  RunKeySteps(
      screen,
      {{Listed("DUA0:[USER]"), {kAltV, kAltV}},
       {[] { return Row(3) == "R e t u r n i l l a  alihakemistoon SUB"; }, {kAltD}},
       {asking("A.TXT;1"), {'e'}},
       {asking("B.TXT;1"), {'k'}},
       {[this] { return host.Commands().size() >= 6 && Listed("DUA0:[USER]")(); }, {kKeyAltX}}});
  ShortStr name;
  HostFileManager(name, ShortStr(""), ' ');
  EXPECT_FALSE(sawEditPrompt);
  std::vector<std::string> commands = host.Commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "Delete/NoConfirm B.TXT;1"),
            commands.end());
  EXPECT_EQ(std::find(commands.begin(), commands.end(), "Delete/NoConfirm A.TXT;1"),
            commands.end());
  EXPECT_NE(std::find(commands.begin(), commands.end(), "Set protection=(owner=rwed) B.TXT;1"),
            commands.end());
}

TEST_F(ManagerTest, AltQInTheTypedQuestionOpensTheManagerOnlyOnAVaxHost) {
  // On a VAX host: the question with its hint, ALT-Q, the manager, RETURN on a file.
  RunKeySteps(screen, {{[] { return Row(2) == "Valitse n\x84yt\x94lt\x84 = ALT-Q"; }, {kKeyAltQ}},
                       {Listed("DUA0:[USER]"), {kKeyRight, kKeyEnter}}});
  ShortStr name;
  // The fourth argument is 0 for a VAX host and 1 for another, where ALT-Q only brings the
  // question back.
  AskHostName(name, ShortStr("Haettavan tiedoston nimi?  "), ' ', 0, 1);
  EXPECT_EQ(name.str(), "B.TXT;1");
  EXPECT_TRUE(transferState.useRequestedName);

  // On another host: asked again, without the hint; the typed name is the one.
  RunKeySteps(
      screen,
      {{[] { return Row(2) == "Valitse n\x84yt\x94lt\x84 = ALT-Q"; }, {kKeyAltQ}},
       {[] { return Row(2).empty() && Row(3).rfind("Haettavan tiedoston nimi?   >", 0) == 0; },
        {'x', '.', 'd', 'a', 't', kKeyEnter}}});
  size_t before = host.Commands().size();
  name.clear();
  AskHostName(name, ShortStr("Haettavan tiedoston nimi?  "), ' ', 1, 1);
  EXPECT_EQ(name.str(), "x.dat");
  // The first run set this; a typed name has to leave it false.
  EXPECT_FALSE(transferState.useRequestedName);
  EXPECT_EQ(host.Commands().size(), before);  // the host was never asked
}

TEST_F(ManagerTest, AltAMarksEveryFileAltIRemovesTheMarksAltSAsksForSizes) {
  // The mark is looked for on B.TXT;1 at column 21, since the cursor's attribute covers that of
  // A.TXT;1.
  RunKeySteps(screen, {{Listed("DUA0:[USER]"), {kAltA}},
                       {[] {
                          return Listed("DUA0:[USER]")() &&
                                 ScreenAttr(21, 6) == uiAttributes.attrBrightUnderline;
                        },
                        {kKeyEnter}}});
  ShortStr name;
  HostFileManager(name, ShortStr(""), ' ');
  EXPECT_EQ(name.str(), "A.TXT;1");
  // SUB is a directory and gets no mark.
  ASSERT_EQ(savedState.nameListCount, 2);
  EXPECT_EQ(NameListEntry(1).str(), "A.TXT;1");
  EXPECT_EQ(NameListEntry(2).str(), "B.TXT;1");

  BlankVideoMemory();  // the steps below must not take the last run's screen for the next
  // These steps wrap the used-up ones, which fall through to the fixture's time limit. The first
  // waits for the underline, so the marks have to outlive the manager's first run.
  RunKeySteps(
      screen,
      {{[] {
          return Listed("DUA0:[USER]")() && ScreenAttr(21, 6) == uiAttributes.attrBrightUnderline;
        },
        {kAltI}},
       {[] { return Listed("DUA0:[USER]")() && ScreenAttr(21, 6) == uiAttributes.attrBright; },
        {kAltS}},
       {[] { return Listed("DUA0:[USER]")() && !Row(25).empty(); }, {kKeyAltX}}});
  HostFileManager(name, ShortStr(""), ' ');
  EXPECT_EQ(savedState.nameListCount, 0);
  EXPECT_EQ(savedState.showDetails, 1);
  std::vector<std::string> commands = host.Commands();
  ASSERT_GE(commands.size(), 2u);
  // Last but one, because SHOW QUOTA follows the listing.
  EXPECT_EQ(commands[commands.size() - 2], "DIRECTORY/columns=1/width=filename=1/size/date *.*;*");
}

TEST_F(ManagerTest, NamesReadFromAFileArePickedOnTheLocalFileListScreen) {
  RunKeySteps(
      screen,
      {{[] { return Row(3).rfind("Valitse tiedosto josta nimet ker\x84t\x84\x84n. >", 0) == 0; },
        {kKeyAltX}}});
  ShortStr name;
  // With 2 as the last argument the names come from a file, so the local file list opens instead
  // of the host's manager.
  AskHostName(name, ShortStr("Haettavan tiedoston nimi?  "), ' ', 0, 2);
  EXPECT_EQ(lastKey, kKeyAltX);
  EXPECT_TRUE(host.Commands().empty());  // the host was never asked
}

}  // namespace
