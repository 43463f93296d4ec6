// vterm-replay FILE: libvterm's side of the whole-process comparison in bench_engine. It
// does what zanto-replay does with libvterm and its screen layer in their best case: the
// file read and fed in 4 KiB writes, what the terminal answers read and dropped, then the
// screen's text and the cursor printed. Built for the bench only; never installed.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <vterm.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vterm-replay FILE\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::fprintf(stderr, "vterm-replay: cannot read %s: %s\n", argv[1], std::strerror(errno));
    return 2;
  }
  VTerm* vt = vterm_new(24, 80);
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  char block[4096], answers[256];
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) {
    vterm_input_write(vt, block, size_t(n));
    while (vterm_output_read(vt, answers, sizeof answers) > 0) {}
  }
  close(fd);
  for (int row = 0; row < 24; ++row) {
    std::string line;
    for (int col = 0; col < 80; ++col) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen, VTermPos{row, col}, &cell);
      uint32_t ch = cell.chars[0] ? cell.chars[0] : ' ';
      line += ch < 0x80 ? char(ch) : '?';
    }
    line.erase(line.find_last_not_of(' ') + 1);
    std::printf("%s\n", line.c_str());
  }
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
  std::printf("cursor %d %d\n", pos.col + 1, pos.row + 1);
  vterm_free(vt);
  return 0;
}
