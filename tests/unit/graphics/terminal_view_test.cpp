// The terminal view in a real terminal: ncurses writes to a pty, and libvterm reads the
// other end as the user's terminal would show it.
#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>
#include <vterm.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "graphics_fixture.h"

namespace {

class TerminalViewTest : public GraphicsTest {
 protected:
  int master = -1, slave = -1;
  FILE* out = nullptr;
  FILE* in = nullptr;
  SCREEN* screen = nullptr;
  VTerm* vt = nullptr;
  VTermScreen* vts = nullptr;

  void SetUp() override {
    GraphicsTest::SetUp();
    setenv("ZANTO_GRAPHICS", "terminal", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
    winsize ws{};
    ws.ws_row = 25, ws.ws_col = 80;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    fcntl(master, F_SETFL, O_NONBLOCK);
    out = fdopen(dup(slave), "w");
    in = fdopen(dup(slave), "r");
    screen = newterm("xterm-256color", out, in);
    ASSERT_NE(screen, nullptr);
    set_term(screen);
    vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    vts = vterm_obtain_screen(vt);
    vterm_screen_reset(vts, 1);
  }

  void TearDown() override {
    GraphicsTest::TearDown();
    if (screen) {
      endwin();
      delscreen(screen);
    }
    if (out) std::fclose(out);
    if (in) std::fclose(in);
    if (vt) vterm_free(vt);
    close(master);
    close(slave);
  }

  // Everything the program wrote so far, through the terminal.
  void Drain() {
    std::fflush(out);
    char buf[4096];
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) return;
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) return;
      vterm_input_write(vt, buf, size_t(n));
    }
  }

  // The character shown in a cell; a blank for an erased one.
  uint32_t CellAt(int row, int col) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(vts, VTermPos{row, col}, &cell);
    return cell.chars[0] == 0 ? ' ' : cell.chars[0];
  }

  std::string RowText(int row) {
    std::string s;
    for (int c = 0; c < 80; ++c) {
      uint32_t ch = CellAt(row, c);
      s += ch >= 0x20 && ch < 0x7F ? char(ch) : '?';
    }
    return s;
  }
};

TEST_F(TerminalViewTest, PictureShowsInBrailleAndTheTextComesBack) {
  mvaddstr(2, 0, "ZANTO text screen");
  refresh();
  Drain();
  ASSERT_EQ(RowText(2).substr(0, 17), "ZANTO text screen");

  Start();
  ASSERT_EQ(GraphicsViewInUse(), GraphicsView::terminal);
  // A line along the bottom of the picture: the bottom row of dots of row 24.
  Feed("\x1D\x20\x60\x20\x40\x20\x60\x3F\x5F");
  GraphicsPresent();
  Drain();
  for (int col = 0; col < 80; ++col) {
    // Dots 7 and 8 (the bottom pair) of the pattern, nothing above them.
    EXPECT_EQ(CellAt(23, col), 0x2800u + 0xC0) << col;
  }
  EXPECT_EQ(CellAt(2, 0), uint32_t(' '));  // the text is covered
  EXPECT_EQ(CellAt(0, 0), uint32_t(' '));

  LeaveGraphics();
  Drain();
  EXPECT_EQ(RowText(2).substr(0, 17), "ZANTO text screen");
  EXPECT_EQ(CellAt(23, 0), uint32_t(' '));
}

TEST_F(TerminalViewTest, FirstLitDotLandsInItsCell) {
  Start();
  // The middle of the picture: vector (512, 390) is pixel (511, 390), dot (79, 48),
  // cell column 39 (right dot), row 12 (top dot).
  Feed("\x1D\x2C\x66\x30\x40\x2C\x66\x30\x40");
  GraphicsPresent();
  Drain();
  EXPECT_EQ(CellAt(12, 39), 0x2800u + 0x08);
  int others = 0;
  for (int r = 0; r < 24; ++r)
    for (int c = 0; c < 80; ++c) others += (r != 12 || c != 39) && CellAt(r, c) != uint32_t(' ');
  EXPECT_EQ(others, 0);
}

}  // namespace
