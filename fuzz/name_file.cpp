// A file of names from disk: lines of a name and an optional template, up to the first
// empty line. Whatever its bytes, every name and template taken is one word without its
// separators or line ends, no more names come than the file has lines, the list ends, and
// the file is closed again (no descriptor left behind).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/saved_state.h"
#include "harness.h"
#include "kermit/commands.h"
#include "localfiles/dosfs/dosfs.h"
#include "localfiles/name_list.h"
#include "platform/platform_options.h"

namespace {

std::string sandbox;

constexpr Invariants Check{"file of names"};

int OpenDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) n++;
    closedir(d);
  }
  return n;
}

bool OneWord(const ShortStr& s) {
  return !s.empty() && s.view().find_first_of(" ,;\r\n") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sandbox = OpenSandboxDrive("namefile");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = sandbox + "/NAMES.LST";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Check(fd >= 0 && write(fd, data, size) == ssize_t(size), "fixture written");
  close(fd);
  size_t lines = 1;
  for (size_t i = 0; i < size; i++) lines += data[i] == '\n';

  const int descriptors = OpenDescriptors();
  savedState.nameSource = 2;
  ClearNameList();
  for (int i = 0; i < 7; i++) AppendToNameList(ShortStr("OLD.TXT"));
  ShortStr name, templ;
  bool failed = true;
  OpenNameFile(ShortStr("NAMES.LST"), name, templ, failed);
  Check(!failed, "the file opens");
  Check(NameListEmpty(), "the file replaces NameList");
  size_t taken = 0;
  for (bool done = name.empty(); !done;) {
    Check(OneWord(name) && OneWord(templ), "name and template are single words");
    Check(++taken <= lines, "no more names than lines");
    NextNameFromFile(name, templ, done);
  }
  NextNameFromFile(name, templ, failed);
  Check(failed, "an ended list stays ended");
  CloseNameFile();
  TakeDosError();
  Check(OpenDescriptors() == descriptors, "the file is closed");
  return 0;
}
