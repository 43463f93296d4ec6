// A symbolic link where a file is created for writing (a received file, a copy, a capture
// file) is an entry of its directory like any other: with a backup mask it is moved aside,
// otherwise a new plain file takes its place; nothing is ever written through it.
#include <sys/stat.h>
#include <unistd.h>

#include "localfiles/file_ops.h"
#include "screen_fixture.h"

namespace {

class LinksInTheWay : public ScreenTest {
 protected:
  std::string outside;  // a directory beside the drive, where the links point
  void SetUp() override {
    ScreenTest::SetUp();
    outside = root + "-outside";
    mkdir(outside.c_str(), 0755);
    // An I/O error notice (a create that fails) gets its ESC, and the write fails.
    screen.onScriptDry = [this] {
      if (Row(1).rfind("IO-virhe", 0) == 0) screen.Press(kKeyEsc);
    };
  }
  void TearDown() override {
    (void)std::system(("rm -rf '" + outside + "'").c_str());
    ScreenTest::TearDown();
  }
  std::string Outside(const std::string& name) const { return outside + "/" + name; }
  static std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  bool IsLinkTo(const std::string& rel, const std::string& target) const {
    char buf[4096];
    ssize_t n = readlink(Host(rel).c_str(), buf, sizeof buf);
    return n > 0 && std::string(buf, size_t(n)) == target;
  }
  bool IsPlainFile(const std::string& rel) const {
    struct stat st;
    return lstat(Host(rel).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }
};

// The ways the program creates a file for writing.
void ReceiveInto(const char* name, const std::string& content, bool& failed) {
  BufferedFile f;
  OpenBufferedWrite(f, ShortStr(name), failed);  // the Kermit receive's create
  if (failed) return;
  for (char c : content) WriteBufferedByte(f, uint8_t(c), failed);
  CloseBufferedWrite(f, failed);
}

void CopyInto(const char* name, const std::string& content, bool& failed) {
  std::ofstream("SOURCE.DAT", std::ios::binary) << content;
  CopyFile(ShortStr("SOURCE.DAT"), ShortStr(name), failed);
}

TEST_F(LinksInTheWay, ALinkIsReplacedOrMovedAsideAndNothingIsWrittenThroughIt) {
  struct Writer {
    const char* how;
    void (*write)(const char*, const std::string&, bool&);
    bool backsUp;  // the backup mask applies
  } writers[] = {{"receive", ReceiveInto, true}, {"copy", CopyInto, false}};
  struct Link {
    const char* kind;
    std::string target;
  };
  std::ofstream(Outside("victim.txt")) << "outside";
  mkdir(Outside("dir").c_str(), 0755);
  const Link links[] = {{"to a file", Outside("victim.txt")},
                        {"to a directory", Outside("dir")},
                        {"dangling", Outside("nothing-here")}};
  for (const Writer& w : writers) {
    for (const Link& l : links) {
      for (const char* mask : {"", "*.BAK"}) {
        SCOPED_TRACE(std::string(w.how) + ", link " + l.kind + ", mask \"" + mask + "\"");
        unlink(Host("GOT.TXT").c_str());
        unlink(Host("GOT.BAK").c_str());
        ASSERT_EQ(symlink(l.target.c_str(), Host("GOT.TXT").c_str()), 0);
        savedState.backupMask = ShortStr(mask);
        bool failed = true;
        w.write("GOT.TXT", "received", failed);
        EXPECT_FALSE(failed);
        EXPECT_TRUE(IsPlainFile("GOT.TXT"));
        EXPECT_EQ(HostContent("GOT.TXT"), "received");
        if (*mask && w.backsUp)
          EXPECT_TRUE(IsLinkTo("GOT.BAK", l.target)) << "the link moved aside, as it was";
        else
          EXPECT_FALSE(HostExists("GOT.BAK"));
        EXPECT_EQ(Read(Outside("victim.txt")), "outside");
        struct stat st;
        EXPECT_NE(lstat(Outside("nothing-here").c_str(), &st), 0)
            << "nothing made where it pointed";
        EXPECT_NE(lstat(Outside("dir/GOT.TXT").c_str(), &st), 0);
      }
    }
  }
}

}  // namespace
