// mkkbd SOURCE OUTPUT: makes KBD.ZNT, the keyboard translation and key help page, of its
// readable source.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/keyboard_source.h"

namespace {
const char kUsage[] =
    "usage: mkkbd SOURCE OUTPUT\n"
    "  Makes KBD.ZNT, the keyboard translation and key help page, of its readable source\n"
    "  (data/kbd.txt); a fault in the source is named by its line.\n"
    "  --help, --version  this text; the version\n";
}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return std::fputs(kUsage, stdout), 0;
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    return std::printf("mkkbd (ZANTO) %s\n", ZANTO_VERSION), 0;
  // Wrong arguments end with 2, a failure to read, build or write with 1.
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "mkkbd: cannot read %s\n", argv[1]);
    return 1;
  }
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> image;
  std::string error;
  if (!BuildKeyboardImage(source, image, error)) {
    std::fprintf(stderr, "%s:%s\n", argv[1], error.c_str());
    return 1;
  }
  // Opened only once the image is built: opening truncates, and a faulty source must leave an
  // earlier output file as it was.
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  // The flush pushes buffered bytes out so that a write error shows here; a failed open also ends
  // up here, as the stream stays in its failed state.
  if (!out.flush()) {
    std::fprintf(stderr, "mkkbd: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
