// The host's bytes through the engine one at a time, each step told by the name of the
// table row that took it: a line for each control function ("DECSTBM(5;20)", "SGR(1;7)",
// "CR", "SCS G0 0"), for each run of printed text (in quotes, the bytes as the host sent
// them) and for each sequence the interpreter dropped (its bytes and why: "ESC [5z
// (ignored)", "ESC [3 (cut)"). For zanto-replay --trace and for tests; the engine's own
// feeding never comes here.
#pragma once
#include <cstdint>
#include <string>

struct SequenceTrace {
  std::string text;      // printed bytes not yet told
  std::string sequence;  // the bytes of the sequence under way
};

// Feeds b to the engine (FeedChar) and appends to out the lines of what is complete.
void TraceByte(SequenceTrace& trace, uint8_t b, std::string& out);
// The lines still held back: the last text, and a sequence the bytes left unfinished.
void EndTrace(SequenceTrace& trace, std::string& out);
