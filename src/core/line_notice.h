// The line's news on the screen: the serial driver words it (SerialLineNews) and the
// screens show it on row 25 when their loops look.
#pragma once
#include <cstdint>

// Writes the notice of SerialLineNews on row 25 in reverse video when there is news; true
// if it did. Any loop that polls the line may call it.
bool ShowLineNotice();
// For a loop that waits for the host: when the line is lost, its notice on row 25 (with a
// bell) until ESC or ALT-X, then key is ALT-X, so that the wait and what called it end as
// on the user's ALT-X; true then. False, and nothing done, while the line may still bring
// something.
bool LineLostEndsWait(uint16_t& key);
