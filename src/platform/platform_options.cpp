/*
 * Fills the global platformOptions in two passes, first from the environment variables and then
 * from the "--" words of the command line, so a word overwrites what a variable set. Display and
 * Kermit values pass the same check from either source, and a refused one ends the run through the
 * arguments with a Finnish message. Settings taken before such a failure stay in platformOptions.
 */
#include "platform/platform_options.h"

#include <cstdlib>
#include <string_view>

PlatformOptions platformOptions;

namespace {

// substr clamps its length to the string, so an s shorter than the prefix compares unequal and
// needs no length test.
bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// X:DIR with a letter A..Z and a directory.
bool AddDrive(std::string_view value, std::string& message) {
  // The size test comes first because value[1] is read after it; it also refuses a bare "D:", so
  // the directory is never empty.
  if (value.size() < 3 || value[1] != ':' ||
      !((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z'))) {
    message =
        "--drive tarvitsee muodon X:HAKEMISTO, esimerkiksi "
        "--drive=D:/home/k\xC3\xA4ytt\xC3\xA4j\xC3\xA4";
    return false;
  }
  // Clearing bit 20h makes an ASCII letter upper case ('d' 64h becomes 'D' 44h), which holds only
  // because the test above let nothing but letters through.
  char letter = char(value[0] & ~0x20);
  // A letter given twice keeps its one entry and takes the later directory.
  for (auto& d : platformOptions.drives)
    if (d.first == letter) {
      d.second = std::string(value.substr(2));
      return true;
    }
  platformOptions.drives.emplace_back(letter, std::string(value.substr(2)));
  return true;
}

bool SetDisplay(std::string_view value, std::string& message) {
  if (value != "tty" && value != "sdl") {
    message =
        "--display: tuntematon n\xC3\xA4ytt\xC3\xB6 \"" + std::string(value) + "\" (tty tai sdl)";
    return false;
  }
  platformOptions.display = std::string(value);
  return true;
}

}  // namespace

bool SetKermitWord(std::string_view value, std::string& message) {
  if (value != "classic" && value != "fast") {
    message = "--kermit: tuntematon Kermit \"" + std::string(value) + "\" (classic tai fast)";
    return false;
  }
  platformOptions.kermit = std::string(value);
  return true;
}

bool TakePlatformWords(std::vector<std::string>& args, PlatformWords& words, std::string& message) {
  // A variable that is set but empty counts as not set.
  for (int i = 0; i < 4; ++i)
    if (const char* v = std::getenv(("ZANTO_COM" + std::to_string(i + 1)).c_str()); v && *v)
      platformOptions.com[i] = v;
  if (const char* v = std::getenv("ZANTO_LPT1"); v && *v) platformOptions.lpt1 = v;
  if (const char* v = std::getenv("ZANTO_DISPLAY"); v && *v)
    if (!SetDisplay(v, message)) return false;
  if (const char* v = std::getenv("ZANTO_KERMIT"); v && *v)
    if (!SetKermitWord(v, message)) return false;

  std::vector<std::string> rest;
  for (const std::string& arg : args) {
    std::string_view a = arg;
    if (!StartsWith(a, "--")) {
      rest.push_back(arg);
      continue;
    }
    if (a == "--help") {
      words.help = true;
    } else if (a == "--version") {
      words.version = true;
    } else if (StartsWith(a, "--display=")) {
      if (!SetDisplay(a.substr(10), message)) return false;
    } else if (StartsWith(a, "--kermit=")) {
      if (!SetKermitWord(a.substr(9), message)) return false;
    } else if (StartsWith(a, "--com") && a.size() > 7 && a[5] >= '1' && a[5] <= '4' &&
               a[6] == '=') {
      // "--com2=/dev/ttyS5" stores "/dev/ttyS5" in com[1]; "--com2=" without a line fails the size
      // test and ends as an unknown word.
      platformOptions.com[a[5] - '1'] = std::string(a.substr(7));
    } else if (StartsWith(a, "--lpt1=")) {
      platformOptions.lpt1 = std::string(a.substr(7));
    } else if (StartsWith(a, "--drive=")) {
      if (!AddDrive(a.substr(8), message)) return false;
    } else {
      message = "tuntematon valitsin " + arg + " (katso zanto --help)";
      return false;
    }
  }
  // Replaced only on success: after an error the caller still has its full argument list.
  args = rest;
  return true;
}
