// zanto-replay [--us] [--cells] [--png OUT] FILE: feeds FILE's bytes to the engine one at a
// time, as terminal mode does after the program's start-up, and prints the screen, the
// cursor, the queued replies and the host words. How screens are checked from outside.
// With --png, a GS from the host switches to the vector-graphics mode as in terminal mode,
// the bytes after it go to the vector decoder, and the picture is saved as the PNG file OUT.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/work_area.h"
#include "platform/cp437.h"
#include "platform/frontend.h"
#include "platform/graphics/graphics.h"
#include "terminal/graphics/vector.h"

namespace {

void Usage() { std::fprintf(stderr, "usage: zanto-replay [--us] [--cells] [--png OUT] FILE\n"); }

// The keyboard of a replay: a GIN request in the bytes is answered at once with CR.
struct GinAnswer : Frontend {
  bool Open() override { return true; }
  void Close() override {}
  bool KeyWaiting() override { return true; }
  uint16_t ReadKey() override { return 0x1C0D; }
  void Present(bool) override {}
  void WaitForEvent(int) override {}
  void Bell() override {}
};

uint16_t printRequest, printFirstRow, printLastRow, noLocalEcho;
uint8_t hold;
uint8_t leftSet[4];

void StartEngine(bool usAscii) {
  InitEngine();
  SetHostVariables(printRequest, printFirstRow, printLastRow, noLocalEcho);
  SetHoldFlag(leftSet, hold);
  if (usAscii)
    UseUsAscii();
  else
    UseFinnishAscii();
  SetLineReport(19200, 8, 'N', 1);
  std::vector<uint16_t> blank(kScreenCells, 0x0720);
  WriteScreen(blank.data(), kScreenCells, 1, 1);
  WriteTextAt(1, 1, 0x07, ShortStr(), 1);
}

void PrintScreen(bool cells) {
  for (int row = 0; row < kScreenRows; ++row) {
    const uint16_t* line = videoMemory.cells + row * kScreenCols;
    std::string out;
    if (cells) {
      char field[8];
      for (int col = 0; col < kScreenCols; ++col) {
        std::snprintf(field, sizeof field, col ? " %02X%02X" : "%02X%02X", line[col] & 0xFF, line[col] >> 8);
        out += field;
      }
    } else {
      size_t kept = 0;
      for (int col = 0; col < kScreenCols; ++col) {
        uint8_t ch = uint8_t(line[col]);
        AppendUtf8(out, Cp437ToUnicode(ch));
        if (ch != 0x20 && ch != 0x00) kept = out.size();
      }
      out.resize(kept);
    }
    std::printf("%s\n", out.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool usAscii = false, cells = false;
  const char* path = nullptr;
  const char* pngPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--us") == 0) usAscii = true;
    else if (std::strcmp(argv[i], "--cells") == 0) cells = true;
    else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) pngPath = argv[++i];
    else if (!path && argv[i][0] != '-') path = argv[i];
    else return Usage(), 2;
  }
  if (!path) return Usage(), 2;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zanto-replay: cannot read %s: %s\n", path, std::strerror(errno));
    return 2;
  }
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::fprintf(stderr, "zanto-replay: cannot read %s\n", path);
    return 2;
  }

  StartEngine(usAscii);
  GinAnswer ginAnswer;
  if (pngPath) {
    setenv("ZANTO_GRAPHICS", "memory", 1);  // the picture is for the file, not for a screen
    frontend = &ginAnswer;
  }
  for (char b : bytes) {
    uint8_t c = uint8_t(b), failed = 0;
    if (pngPath && graphicsMode) {
      VectorDecode(c, failed);
      continue;
    }
    FeedChar(c);
    if (pngPath && (printRequest & 0x8000)) {
      printRequest &= 0x7FFF;
      TurnGraphicsOn();
    }
  }

  PrintScreen(cells);
  std::printf("cursor %u %u\n", unsigned(work.kursori_x), unsigned(work.kursori_y));
  std::string replies = "replies";
  if (unsaved.reply_read < unsaved.reply_count) {
    replies += ' ';
    char hex[4];
    for (int i = unsaved.reply_read; i < unsaved.reply_count; ++i) {
      std::snprintf(hex, sizeof hex, "%02X", unsaved.reply_buf[i]);
      replies += hex;
    }
  }
  std::printf("%s\n", replies.c_str());
  std::printf("host %u %u %u %u\n", unsigned(printRequest), unsigned(printFirstRow), unsigned(printLastRow),
              unsigned(noLocalEcho));
  if (pngPath) {
    if (!vectorState.graphicsReady) {
      std::fprintf(stderr, "zanto-replay: %s never entered graphics mode; no picture written\n", path);
      return 1;
    }
    std::string error;
    if (!GraphicsSavePng(pngPath, error)) {
      std::fprintf(stderr, "zanto-replay: %s\n", error.c_str());
      return 2;
    }
  }
  return 0;
}
