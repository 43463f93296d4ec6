// The video adapter: the only engine code that touches the display. On this platform the
// PC's video memory is the videoMemory framebuffer that the frontend presents; there is no
// snow and no retrace to wait for, so every update style is one block copy, and the cursor
// scan lines follow the 14-line (EGA/VGA) table.
#pragma once
#include <cstdint>

// Copies the pending span of the shadow screen into video memory, unless the host's hold
// byte is set (then the span stays and keeps growing).
void FlushPending();
// Moves the hardware cursor to (kursori_x, kursori_y) when cursor_dirty is set.
void UpdateHardwareCursor();
// Programs the cursor's scan lines from cursor_top/cursor_bottom/cursor_visible.
void ProgramCursorShape();
// Copies n cells of video memory from cell index start.
void ReadVideoCells(uint16_t* cells, int start, int n);
// BEL: the outer terminal's bell, through the frontend; never waits.
void RingBell();
