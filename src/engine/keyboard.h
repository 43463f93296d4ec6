// The keyboard adapter: the only engine code that reads keys. It asks the frontend for
// BIOS key words ("key waiting", "read key") and never spins: a poll that finds no key and
// no news from the line since the previous poll waits up to 1 ms for either, so loops that
// poll keys cost no CPU while idle and lose no speed while bytes flow.
#pragma once
#include <cstdint>

// One BIOS key word, or 0 when none is waiting (or no frontend is set).
uint16_t ReadBiosKey();
