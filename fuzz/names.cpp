// A file name from outside (a received file header, a line of a file of names): the name
// helpers never read outside their strings, and the name a mask makes of it resolves to an
// entry of the receiving directory itself, never to a place above or beside it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/saved_state.h"
#include "harness.h"
#include "localfiles/dosfs/dosfs.h"
#include "localfiles/names.h"
#include "platform/platform_options.h"

namespace {

std::string sandbox, inbox;

bool Inside(const std::string& path, const std::string& dir) {
  return path == dir || path.compare(0, dir.size() + 1, dir + "/") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sandbox = OpenSandboxDrive("names", "INBOX");
  inbox = sandbox + "/INBOX";
  savedState.cutCharacters = ";";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ShortStr name(std::string_view(reinterpret_cast<const char*>(data), size));

  ShortStr drive, directory, mask, result;
  uint8_t delimiter, number;
  SplitPathAuto(name, drive, directory, mask, delimiter);
  SplitMaskPath(name, number, drive, directory, mask);
  BuildNameFromMask(name, "*.BAK", result);
  ShortStr words[kMaxWords];
  int count;
  SplitWords(name, " .;", words, count);
  if (count < 0 || count > kMaxWords) abort();

  // As a received name becomes the local one.
  ApplyMask(name, "*.*", 8, 3, result);
  std::string host;
  if (DosHostPath(result, host) == 0) {
    if (!Inside(host, inbox) || host.find('/', inbox.size() + 1) != std::string::npos) abort();
  }
  // A name used as it stands, without a drive of its own, stays on its drive.
  if (!(size >= 2 && data[1] == ':') && DosHostPath(name, host) == 0 && !Inside(host, sandbox))
    abort();
  TakeDosError();
  return 0;
}
