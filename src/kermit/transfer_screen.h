// The transfer screen of a Kermit command: the counters on row 1, the packet trail from
// row 7 and the command's header on row 25. Row 5 is the progress's (progress.h), rows 23
// and 24 the Kermit errors' (ShowKermitError).
#pragma once

// Clears the screen and writes the counters line, the header on row 25 and puts the
// cursor at the start of the packet trail (row 7).
void ShowTransferStats();
// The counters line alone (row 1), the cursor left where it was.
void DrawTransferCounts();
