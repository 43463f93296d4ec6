/*
 * Checks how option text from strings, the command line, the environment and options files ends up
 * in savedState and the globals beside it. ParseOptionString changes only what its items name and
 * keeps the rest, so the table tests reset the unit before each case. Settings turns the
 * controlled values into text and Changes compares two such pictures, which also exposes a setting
 * that moved without being named. The later tests follow whole files, with their search order,
 * chaining and endings.
 */
#include "shell/options.h"

#include <map>

#include "core/line_speed.h"
#include "shell/startup.h"
#include "shell_fixture.h"

namespace {

// Every value the option string controls, by its key letter.
std::map<std::string, std::string> Settings() {
  // The speed is read through LineSpeed() since values such as 115200 do not fit in 16 bits. The t
  // option has two entries because one item can set both: t5/SAVE.DAT gives a count and a file
  // name.
  const SavedState& s = savedState;
  // clang-format off
  return {
      {"b", std::to_string(LineSpeed())}, {"d", std::to_string(uint16_t(s.dataBits))},
      {"s", std::to_string(uint16_t(s.stopBits))},  {"p", std::string(1, char(s.parity))},
      {"e", std::to_string(noLocalEcho)},            {"a", std::to_string(s.usAscii)},
      {"r", std::to_string(uint16_t(s.scrollMode))}, {"h", homeDirectory.str()},
      {"m", std::string(1, char(s.conversionMode))}, {"t#", std::to_string(screensToKeep)},
      {"t", stateFileName.str()},                    {"c", std::to_string(uint16_t(s.serialPort))},
      {"+", optionsFileName.str()},                  {"N", std::to_string(uint16_t(s.nameSource))},
      {"-", s.cutCharacters.str()},                  {"U", s.backupMask.str()},
      {"K", std::to_string(s.hostType)},
  };
  // clang-format on
}

// What an option string changed, as "key=value" items in key order.
std::string Changes(const std::map<std::string, std::string>& before) {
  std::string out;
  // The map runs in byte order, so signs and capitals precede small letters and "t" precedes "t#".
  // Expected texts must keep that order, as in "t=SAVE.DAT t#=5". Both maps come from Settings, so
  // at() finds each key.
  for (auto& [k, v] : Settings())
    if (before.at(k) != v) out += (out.empty() ? "" : " ") + k + "=" + v;
  return out;
}

}  // namespace

class OptionsTest : public ShellTest {};

TEST_F(OptionsTest, TheDefaultString) {
  InitShellUnit();
  ParseOptionString(kDefaultOptionString);
  EXPECT_EQ(ShortStr(kDefaultOptionString).size(), 90);
  auto s = Settings();
  std::map<std::string, std::string> expected = {
      {"b", "19200"},     {"d", "8"},  {"s", "1"}, {"p", "N"},
      {"e", "1"},         {"a", "0"},  {"r", "1"}, {"h", "C:\\SYS\\ZANTO\\"},
      {"m", "1"},         {"t#", "2"}, {"t", ""},  {"c", "1"},
      {"+", "ZANTO.OPT"}, {"N", "0"},  {"-", ";"}, {"U", ""},
      {"K", "0"},
  };
  EXPECT_EQ(s, expected);
}

// An item is a key letter, an optional slash and a value; a bare number is a speed. A refused
// value leaves its setting alone, so b/19201 changes nothing. An empty expectation can also mean
// that the value equals the default, as with t2/, or that a later item undid an earlier one, as
// with a/USA a/SUOMI. Directories gain a closing backslash unless they end in one or in a colon.
TEST_F(OptionsTest, ItemsAgainstTheSettings) {
  // clang-format off
  struct Case { const char* items; const char* changes; } cases[] = {
      {"b/2400", "b=2400"}, {"b2400", "b=2400"}, {"9600", "b=9600"}, {"/9600", "b=9600"},
      {"b/19201", ""}, {"b/96OO", ""}, {"b/", ""}, {"b/-300", ""}, {"b/99999999999999999999", ""},
      {"b/38400", "b=38400"}, {"b/57600", "b=57600"}, {"b115200", "b=115200"}, {"230400", "b=230400"},
      {"b/460800", ""}, {"b/1152", ""}, {"b/76800", ""},
      {"d/7", "d=7"}, {"d/9", ""}, {"s/2", "s=2"}, {"s/3", ""},
      {"p/even", "p=E"}, {"p/o", "p=O"}, {"p/space", "p=S"}, {"p/x", ""}, {"p/", ""},
      {"e/ECHO", "e=0"}, {"e/echo", "e=0"}, {"e/ECHOES", ""},
      {"a/usa", "a=1"}, {"a/USA a/SUOMI", ""}, {"a/fin", ""},
      {"r/258", "r=258"}, {"r/3", ""}, {"r/0", "r=0"},
      {"h/D:\\TOOLS", "h=D:\\TOOLS\\"}, {"h/C:", "h=C:"}, {"h/", "h=\\"}, {"h/a\\b\\", "h=A\\B\\"},
      {"h//opt/zanto", "h=\\OPT\\ZANTO\\"}, {"h//opt/zanto/", "h=\\OPT\\ZANTO\\"},
      {"t2//home/me/zanto.til", "t=/HOME/ME/ZANTO.TIL"},
      {"h/k\x84ytt\x84j\x84", "h=K\x8EYTT\x8EJ\x8E\\"},
      {"m/4", "m=4"}, {"m/5x", "m=5"}, {"m/6", ""},
      {"t5/SAVE.DAT", "t=SAVE.DAT t#=5"}, {"t/save.dat", "t=SAVE.DAT"}, {"t2/", ""},
      {"t7", "t#=7"}, {"t17/", "t#=17"}, {"t18/", ""}, {"t0/X", "t=X t#=0"}, {"tx/Y", "t=Y"},
      {"c/4", "c=4"}, {"c/5", ""}, {"c/0", ""},
      {"+/OTHER.OPT", "+=OTHER.OPT"}, {"+/", "+="},
      {"N/2", "N=2"}, {"n/1", "N=1"}, {"N/3", ""},
      {"-/;,", "-=;,"}, {"U/*.bak", "U=*.BAK"}, {"U/?", "U=?"},
      {"K/muut", "K=1"}, {"k/VAX", ""}, {"K/ibm", ""},
      {"x/1 z/2 ?", ""}, {"/", ""},
      {"  b/1200    d/7  ", "b=1200 d=7"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    InitShellUnit();
    ParseOptionString(kDefaultOptionString);
    // Taken after the defaults are in place, so that only the case's own items show up as changes.
    auto before = Settings();
    ParseOptionString(c.items);
    EXPECT_EQ(Changes(before), c.changes);
  }
}

// The refused text is kept in upper case, and a good speed after it does not clear it: b/460800
// b/9600 still leaves 460800. Other bad values, such as d/9, leave it empty.
TEST_F(OptionsTest, ASpeedNotInTheListIsKeptForTheNotice) {
  struct Case {
    const char* items;
    const char* refused;
  } cases[] = {
      {"b/9600", ""},     {"b/115200", ""},   {"b/12345", "12345"},
      {"b/fast", "FAST"}, {"b/1152", "1152"}, {"b/460800 b/9600", "460800"},
      {"d/9", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    InitShellUnit();
    ParseOptionString(c.items);
    EXPECT_EQ(refusedSpeed.str(), c.refused);
  }
}

TEST_F(OptionsTest, WordsBeyondTheFortiethAreIgnored) {
  std::string text;
  // Thirty-nine unknown items change nothing but use up places. That makes d/7 the fortieth word,
  // which counts, and s/2 the forty-first, which does not.
  for (int i = 0; i < 39; ++i) text += "x ";
  ParseOptionString(ShortStr(text + "d/7 s/2"));
  EXPECT_EQ(uint16_t(savedState.dataBits), 7);
  EXPECT_NE(uint16_t(savedState.stopBits), 2);
}

TEST_F(OptionsTest, CommandLinePiecesLoseNothing) {
  std::vector<std::string> args;
  // Each argument has 22 characters and gains a blank in front. With d/7 the text comes to 30 * 23
  // + 4 = 694 characters, too many for one piece of at most 255.
  for (int i = 0; i < 30; ++i) args.push_back("U/" + std::string(20, char('A' + i % 26)));
  args.push_back("d/7");
  auto pieces = CommandLineText(args);
  EXPECT_GT(pieces.size(), 1u);
  std::string joined;
  for (auto& p : pieces) {
    EXPECT_LE(p.size(), 255);
    joined += p.str();
  }
  std::string expected;
  for (auto& a : args) expected += " " + a;
  EXPECT_EQ(joined, expected);
  // Arguments arrive in UTF-8 and leave in CP437: C3h A4h becomes the single byte 84h.
  EXPECT_EQ(CommandLineText({"h/k\xC3\xA4ytt\xC3\xA4j\xC3\xA4"})[0].str(), " h/k\x84ytt\x84j\x84");
}

// A name found in the current directory stays as it is, even if home has one too. One found only
// at home gets the home path in front and keeps its letter case, and one found nowhere is returned
// unchanged.
TEST_F(OptionsTest, LocateFilePrefersTheCurrentDirectory) {
  MakeFile("home/BOTH.TXT", "home");
  MakeFile("home/HOMEONLY.TXT", "home");
  MakeFile("BOTH.TXT", "here");
  // clang-format off
  struct Case { const char* name; const char* located; } cases[] = {
      {"BOTH.TXT", "BOTH.TXT"}, {"homeonly.txt", "D:\\HOME\\homeonly.txt"},
      {"NOWHERE.TXT", "NOWHERE.TXT"}, {"", ""}, {"HOME", "HOME"},
  };
  // clang-format on
  for (auto& c : cases) {
    // LocateFile rewrites its argument, so each case works on a copy.
    ShortStr name = c.name;
    LocateFile(name, homeDirectory);
    EXPECT_EQ(name.str(), c.located) << c.name;
  }
}

TEST_F(OptionsTest, OptionsFilesChainAndACycleEnds) {
  // ZANTO.OPT (home) -> FIRST.OPT (here) -> SECOND.OPT (home) -> FIRST.OPT again.
  MakeFile("home/ZANTO.OPT", "b/1200\r\n+/FIRST.OPT d/7\r\n");
  MakeFile("FIRST.OPT", "s/2\n+/SECOND.OPT\n");
  MakeFile("home/SECOND.OPT", "p/O\r+/FIRST.OPT\rc/3");  // no line end after the last line
  optionsFileName = "ZANTO.OPT";
  // Each start value differs from what the files set, so every check proves that its file was
  // read.
  ParseOptionString("b/9600 d/8 s/1 p/N c/1");
  ReadOptionsFiles();
  EXPECT_EQ(uint16_t(savedState.lineSpeed), 1200);
  EXPECT_EQ(uint16_t(savedState.dataBits), 7);
  EXPECT_EQ(uint16_t(savedState.stopBits), 2);
  EXPECT_EQ(savedState.parity, 'O');
  EXPECT_EQ(uint16_t(savedState.serialPort), 3);
  // An empty name marks the end of the chain. SECOND.OPT names FIRST.OPT again, and the reading
  // must stop there instead of going round.
  EXPECT_TRUE(optionsFileName.empty());
}

TEST_F(OptionsTest, AMissingOptionsFileIsSkippedAndCtrlZEndsOne) {
  MakeFile("A.OPT", "d/7 +/MISSING.OPT\n");
  // The literal is split because a hexadecimal escape takes in all the hex digits that follow:
  // written in one piece, the c of c/4 would become part of it.
  MakeFile("B.OPT", std::string("s/2\n\x1A"
                                "c/4\n"));
  optionsFileName = "A.OPT";
  ReadOptionsFiles();
  EXPECT_EQ(uint16_t(savedState.dataBits), 7);
  optionsFileName = "B.OPT";
  ReadOptionsFiles();
  EXPECT_EQ(uint16_t(savedState.stopBits), 2);
  EXPECT_NE(uint16_t(savedState.serialPort), 4);
}

TEST_F(OptionsTest, EnvironmentAndProgramPath) {
  setenv("ZANTO", "b/4800 a/USA", 1);
  // The name is passed with its equals sign.
  EXPECT_EQ(GetEnvironmentValue("ZANTO=").str(), "b/4800 a/USA");
  unsetenv("ZANTO");
  EXPECT_EQ(GetEnvironmentValue("ZANTO=").str(), "");
  setenv("ZANTO_TEST_VALUE", "k\xC3\xA4", 1);
  EXPECT_EQ(GetEnvironmentValue("ZANTO_TEST_VALUE=").str(), "k\x84");
  unsetenv("ZANTO_TEST_VALUE");

  ShortStr path = ProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.str().substr(0, 3), "C:\\");
  std::string host;
  ASSERT_EQ(DosHostPath(path, host), kDosOk);
  char real[4096];
  ssize_t n = readlink("/proc/self/exe", real, sizeof real);
  ASSERT_GT(n, 0);
  // The host path may begin with several slashes. Stepping back one from the first other character
  // keeps exactly one: //usr/bin becomes /usr/bin. The link text has no closing zero, so its
  // length n is needed.
  EXPECT_EQ(host.substr(host.find_first_not_of('/') - 1), std::string(real, size_t(n)));
}

TEST_F(OptionsTest, AnEndlessOptionsFileDoesNotHoldTheStart) {
  // This device delivers zero bytes without an end and without a line break, so the reader cannot
  // wait for either.
  optionsFileName = "C:\\DEV\\ZERO";
  ReadOptionsFiles();  // returns: the test would time out otherwise
  EXPECT_TRUE(optionsFileName.empty());
}
