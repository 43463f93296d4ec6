// Option strings from outside (the command line, ZANTO, options files): any bytes must leave
// every setting within its accepted values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings_check.h"
#include "shell/options.h"
#include "shell/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitShellUnit();
  ParseOptionString(kDefaultOptionString);
  // Each line is one option string, as in an options file.
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    ParseOptionString(ShortStr(rest.substr(0, end)));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  if (!SettingsValid()) std::abort();
  return 0;
}
