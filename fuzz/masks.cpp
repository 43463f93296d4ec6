// Masks from the user against names from outside: any name through any mask (as a receive
// template, a copy's target or a rename makes them). The mask alone picks the directory:
// what comes of the name is one file name of at most the parts' lengths, with no delimiter
// of its own, and a plain mask always names an entry of the current directory itself.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/saved_state.h"
#include "harness.h"
#include "localfiles/dosfs/dosfs.h"
#include "localfiles/names.h"
#include "platform/platform_options.h"

namespace {

std::string sandbox, inbox;

constexpr Invariants Check{"mask"};

bool HasAny(std::string_view s, std::string_view chars) {
  return s.find_first_of(chars) != std::string_view::npos;
}

size_t Count(std::string_view s, char c) {
  size_t n = 0;
  for (char x : s) n += x == c;
  return n;
}

// Letters, digits and wildcards only: the masks a user types for "here".
bool PlainMask(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!(std::isalnum(c) || c == '*' || c == '?' || c == '.' || c == '_' || c == '$' || c == '-'))
      return false;
  return s.find("..") == std::string_view::npos && Count(s, '.') <= 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sandbox = OpenSandboxDrive("masks", "INBOX");
  inbox = sandbox + "/INBOX";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int maxName = data[0] % 16 - 1, maxExtension = data[1] % 8 - 1;
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  savedState.cutCharacters = rest.empty() || rest[0] & 1 ? ";" : "";
  const size_t nul = rest.find('\0');
  const ShortStr name(rest.substr(0, nul));
  const ShortStr mask(nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1));

  // The split of a path under each delimiter.
  for (uint8_t delimiter : {uint8_t(']'), uint8_t('>'), uint8_t('\\'), uint8_t(0)}) {
    ShortStr drive, directory, file;
    SplitPath(mask, drive, directory, file, delimiter);
    Check(!file.empty(), "a mask part always");
    Check(drive.empty() || drive.view().back() == ':', "a drive ends in its colon");
    // (unless the directory fills the whole 255 characters and the delimiter is cut off)
    if (delimiter != 0 && !directory.empty() && directory.size() < ShortStr::capacity)
      Check(directory.view().back() == delimiter, "a directory ends in the delimiter");
  }

  // One part of a mask on one part of a name.
  std::string_view maskFileView = mask.view();
  {
    ShortStr part(maskFileView.substr(0, maskFileView.find_first_of(".\\/:]>")));
    const bool plainPart = !HasAny(part.view(), ".\\/:");
    MaskPart(name, part, maxName);
    if (maxName >= 0) Check(part.size() <= maxName, "a part within its length");
    if (plainPart) Check(!HasAny(part.view(), ".\\/:"), "the name brings no delimiter");
  }

  // The whole mask on the whole name.
  ShortStr drive, directory, maskFile, result;
  uint8_t delimiter;
  SplitPathAuto(mask, drive, directory, maskFile, delimiter);
  ApplyMask(name, mask, maxName, maxExtension, result);
  // A result of the whole 255 characters may have lost its tail: only the bounds hold then.
  if (result.size() < ShortStr::capacity) {
    const std::string lead = drive.str() + directory.str();
    Check(result.view().substr(0, lead.size()) == lead,
          "the mask's drive and directory lead the result");
    const std::string_view made = result.view().substr(lead.size());
    if (!HasAny(maskFile.view(), "\\/:") && Count(maskFile.view(), '.') <= 1) {
      Check(!HasAny(made, "\\/:"), "one file name made");
      Check(Count(made, '.') == 1, "one dot between base and extension");
    }
  }
  if (PlainMask(mask.view())) {
    std::string host;
    if (DosHostPath(result, host) == 0)
      // "." of a mask without a base or extension is the directory itself.
      Check(host == inbox || (host.compare(0, inbox.size() + 1, inbox + "/") == 0 &&
                              host.find('/', inbox.size() + 1) == std::string::npos),
            "a plain mask names an entry of the current directory");
  }
  TakeDosError();
  return 0;
}
