// A chain of options files from disk: up to four files, each of any bytes, that may name
// one another (and themselves) with "+". Reading the chain ends, reads each file at most
// once, and leaves every setting within its accepted values.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "harness.h"
#include "localfiles/dosfs/dosfs.h"
#include "platform/platform_options.h"
#include "settings_check.h"
#include "shell/options.h"
#include "shell/startup.h"

namespace {

constexpr int kFiles = 4;
std::string sandbox;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sandbox = OpenSandboxDrive("options");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The files O0.OPT to O3.OPT, their texts apart by NUL bytes; O0.OPT starts the chain.
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (int k = 0; k < kFiles; k++) {
    size_t end = rest.find('\0');
    std::string_view text = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const std::string path = sandbox + "/O" + std::to_string(k) + ".OPT";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size())) std::abort();
    close(fd);
  }
  InitShellUnit();
  ParseOptionString(kDefaultOptionString);
  homeDirectory = "D:\\";
  optionsFileName = "O0.OPT";
  ReadOptionsFiles();
  TakeDosError();
  if (!SettingsValid()) {
    std::fprintf(stderr, "options file invariant broken: a setting outside its values\n");
    std::abort();
  }
  return 0;
}
