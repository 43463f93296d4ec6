// A test's own drive D:: a fresh directory under /tmp mapped as D: and made the current
// drive, with helpers for the files in it as the host file system sees them. The drive
// layer changes the process's working directory, so CloseDrive puts it back.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "localfiles/dosfs/dosfs.h"
#include "platform/platform_options.h"

struct TempDrive {
  std::string root;      // D:\ on the host
  std::string startCwd;  // the working directory before OpenDrive

  // Makes /tmp/zanto-NAME-XXXXXX and maps it; a failure fails the test.
  void OpenDrive(const std::string& name) {
    char here[4096];
    startCwd = getcwd(here, sizeof here) ? here : "/";
    std::string pattern = "/tmp/zanto-" + name + "-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    platformOptions.drives = {{'D', root}};
    InitDosfs();
    ASSERT_EQ(DosSetDrive(4), 0);
    TakeDosError();
  }
  // Unmaps the drive and removes the tree, read-only parts and all.
  void CloseDrive() {
    platformOptions.drives.clear();
    (void)chdir(startCwd.c_str());
    InitDosfs();
    if (!root.empty())
      (void)std::system(("chmod -R u+rwx '" + root + "'; rm -rf '" + root + "'").c_str());
  }

  std::string Host(const std::string& rel) const { return root + "/" + rel; }
  void MakeFile(const std::string& rel, std::string_view content) const {
    std::ofstream(Host(rel), std::ios::binary)
        .write(content.data(), std::streamsize(content.size()));
  }
  void MakeDir(const std::string& rel) const { mkdir(Host(rel).c_str(), 0755); }
  std::string Content(const std::string& rel) const {
    std::ifstream f(Host(rel), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  bool Exists(const std::string& rel) const {
    struct stat st;
    return lstat(Host(rel).c_str(), &st) == 0;
  }
};
