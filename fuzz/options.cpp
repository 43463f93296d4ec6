// Option strings from outside (the command line, ZANTO, options files): any bytes must leave
// every setting within its accepted values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/options.h"
#include "shell/saved_state.h"
#include "shell/ui.h"

namespace {
bool OneOf(long v, std::initializer_list<long> accepted) {
  for (long a : accepted)
    if (v == a) return true;
  return false;
}
}  // namespace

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
  const SavedState& s = savedState;
  if (!OneOf(s.lineSpeed, {110, 150, 300, 600, 1200, 2400, 4800, 9600, 19200}) ||
      !OneOf(s.dataBits, {7, 8}) || !OneOf(s.stopBits, {1, 2}) ||
      std::string_view("MSNEO").find(char(s.parity)) == std::string_view::npos ||
      !OneOf(noLocalEcho, {0, 1}) || !OneOf(s.usAscii, {0, 1}) ||
      !OneOf(s.scrollMode, {0, 1, 2, 256, 257, 258}) || s.conversionMode < '0' ||
      s.conversionMode > '5' || screensToKeep > 17 || !OneOf(s.serialPort, {1, 2, 3, 4}) ||
      !OneOf(s.nameSource, {0, 1, 2}) || !OneOf(s.hostType, {0, 1}) || homeDirectory.empty() ||
      (homeDirectory.view().back() != '\\' && homeDirectory.view().back() != ':'))
    std::abort();
  return 0;
}
