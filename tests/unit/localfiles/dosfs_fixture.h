// A temporary directory mapped as drive D: and made the current drive.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "localfiles/dosfs/dosfs.h"
#include "platform/platform_options.h"

class DosfsTest : public ::testing::Test {
 protected:
  std::string root;
  std::string startCwd;

  void SetUp() override {
    char here[4096];
    startCwd = getcwd(here, sizeof here) ? here : "/";
    char tmpl[] = "/tmp/zanto-dosfs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    platformOptions.drives = {{'D', root}};
    InitDosfs();
    ASSERT_EQ(DosSetDrive(4), 0);
    TakeDosError();
  }
  void TearDown() override {
    chmod(root.c_str(), 0755);
    std::string cmd = "chmod -R u+rwx '" + root + "' && rm -rf '" + root + "'";
    (void)system(cmd.c_str());
    platformOptions.drives.clear();
    (void)chdir(startCwd.c_str());
    InitDosfs();
  }

  std::string Host(const std::string& rel) const { return root + "/" + rel; }
  void MakeHostFile(const std::string& rel, const std::string& content) const {
    std::ofstream(Host(rel), std::ios::binary) << content;
  }
  void MakeHostDir(const std::string& rel) const { mkdir(Host(rel).c_str(), 0755); }
  std::string HostContent(const std::string& rel) const {
    std::ifstream f(Host(rel), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  bool HostExists(const std::string& rel) const {
    struct stat st;
    return lstat(Host(rel).c_str(), &st) == 0;
  }
  // The names find first/next gives, joined by blanks.
  static std::string List(const char* mask, uint8_t attributes) {
    std::string out;
    DosSearch s;
    for (uint16_t e = DosFindFirst(mask, attributes, s); e == 0; e = DosFindNext(s)) {
      if (!out.empty()) out += ' ';
      out += s.entry.name.str();
    }
    return out;
  }
  static std::string ReadAll(const char* name) {
    int h;
    if (DosOpen(name, kDosReadOnly, h)) return "<error>";
    std::string out;
    char buf[256];
    uint32_t got;
    while (DosRead(h, buf, sizeof buf, got) == 0 && got > 0) out.append(buf, got);
    DosClose(h);
    return out;
  }
};
