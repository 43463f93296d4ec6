// What the targets share: invariants that abort with their text (the fuzzer keeps the
// input that broke one), and a sandbox drive D: in a fresh directory that goes, with all
// the runs left in it, when the fuzzer ends.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "localfiles/dosfs/dosfs.h"
#include "platform/platform_options.h"

// A target's Check(ok, what): `constexpr Invariants Check{"mask"};` says
// "mask invariant broken: what" and aborts.
struct Invariants {
  const char* area;
  void operator()(bool ok, const char* what) const {
    if (ok) return;
    std::fprintf(stderr, "%s invariant broken: %s\n", area, what);
    std::abort();
  }
};

inline std::string sandboxRoot;

// Makes /tmp/zanto-fuzz-NAME-XXXXXX (with subdirectory in it, when one is named) and maps
// it as drive D:; returns its path. Once the drive layer is initialised, EnterSandboxDrive.
inline std::string MakeSandboxDrive(const char* name, const char* subdirectory = nullptr) {
  std::string pattern = std::string("/tmp/zanto-fuzz-") + name + "-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  sandboxRoot = pattern;
  if (subdirectory) mkdir((sandboxRoot + "/" + subdirectory).c_str(), 0755);
  platformOptions.drives = {{'D', sandboxRoot}};
  std::atexit([] {
    (void)chdir("/");
    std::error_code ignored;
    std::filesystem::remove_all(sandboxRoot, ignored);
  });
  return sandboxRoot;
}

// D: the current drive, and subdirectory (when named) the current directory on it.
inline void EnterSandboxDrive(const char* subdirectory = nullptr) {
  if (DosSetDrive(4) || (subdirectory && DosChangeDirectory(subdirectory))) std::abort();
}

// All three steps: the sandbox made, the drive layer initialised, D: entered.
inline std::string OpenSandboxDrive(const char* name, const char* subdirectory = nullptr) {
  std::string root = MakeSandboxDrive(name, subdirectory);
  InitDosfs();
  EnterSandboxDrive(subdirectory);
  return root;
}
