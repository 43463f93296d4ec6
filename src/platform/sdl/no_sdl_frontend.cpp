// A build without SDL: --display=sdl says so and names the frontend that is there.
#include "platform/sdl/sdl_frontend.h"

#ifndef ZANTO_HAVE_SDL

#include <cstdio>

#include "platform/frontend.h"

namespace {
struct NoWindow final : Frontend {
  bool Open() override {
    std::fputs(
        "zanto: t\xC3\xA4m\xC3\xA4 ZANTO on k\xC3\xA4\xC3\xA4nnetty ilman SDL:\xC3\xA4\xC3\xA4; "
        "k\xC3\xA4yt\xC3\xA4 --display=tty\n",
        stderr);
    return false;
  }
  void Close() override {}
  bool KeyWaiting() override { return false; }
  uint16_t ReadKey() override { return 0; }
  void Present(bool) override {}
  void WaitForEvent(int) override {}
  void Bell() override {}
};
}  // namespace

Frontend* SdlFrontend() {
  static NoWindow none;
  return &none;
}

#endif
