/*
 * Feeds bytes to the engine and turns what the interpreter made of them into trace lines.
 * TraceByte classifies a byte by the state before it, lets FeedChar act, then holds it in
 * trace.text, writes a line, or adds it to trace.sequence until unsaved.seq_state is back at
 * ground. Held text is written out before the line of any later control or sequence, which keeps
 * the lines in the order of the bytes. EndTrace writes what is left.
 */
#include "engine/sequence_trace.h"

#include <cstdio>

#include "engine/engine.h"
#include "engine/interpreter.h"
#include "engine/work_area.h"

namespace {

constexpr uint8_t kGround = 0;
constexpr uint8_t ESC = 0x1B;

void AppendHex(std::string& out, uint8_t b) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02X", b);
  out += hex;
}

void TellText(SequenceTrace& trace, std::string& out) {
  if (trace.text.empty()) return;
  out += '"';
  for (char ch : trace.text) {
    const uint8_t b = uint8_t(ch);
    // A backslash goes before a quote or a backslash, so that neither reads as the closing quote
    // or as the start of a \xNN from AppendHex.
    if (b == '"' || b == '\\') out += '\\';
    if (b >= 0x20 && b < 0x7F)
      out += ch;
    else
      AppendHex(out, b);
  }
  out += "\"\n";
  trace.text.clear();
}

// A sequence's bytes as they came: "ESC [5z", "\x9B5z".
void AppendRaw(std::string& out, const std::string& bytes) {
  for (char ch : bytes) {
    const uint8_t b = uint8_t(ch);
    if (b == ESC)
      out += "ESC ";
    else if (b > 0x20 && b < 0x7F)
      out += ch;
    else
      AppendHex(out, b);
  }
  // Only ESC adds a blank (a 20h byte is told as \x20), so this trims an ESC that came last.
  if (!out.empty() && out.back() == ' ') out.pop_back();
}

void TellDropped(std::string& out, const std::string& bytes, const char* why) {
  AppendRaw(out, bytes);
  out += why;
  out += '\n';
}

// The parameters the final acts on, when there are any: "(5;20)".
void AppendParameters(std::string& out) {
  // param_index counts from 0: 1 means two parameters, and 7 or more still gives only the seven
  // kept. A lone 0 is told without parentheses.
  const int count = unsaved.param_index < kParamCount ? unsaved.param_index + 1 : kParamCount;
  if (count == 1 && unsaved.params[0] == 0) return;
  out += '(';
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ';';
    out += std::to_string(unsaved.params[i]);
  }
  out += ')';
}

// The final b ended a sequence in state `state` with the row name.
void TellFinal(std::string& out, const ByteStep& step, uint8_t state, uint8_t b) {
  out += step.name;
  if (step.cuts) {
    // An 8-bit control: ESC and a final of its own.
  } else if (CollectingParameters(state) || state == '"') {
    AppendParameters(out);
  } else if (state == '#' || state == '(' || state == ')' || state == '*' || state == '+') {
    out += ' ';  // the final says which line size or which set
    // The top bit is dropped for the letter only: B0h is told as 0, but an unprintable final shows
    // its whole byte.
    const uint8_t final = b & 0x7F;
    if (final > 0x20 && final < 0x7F)
      out += char(final);
    else
      AppendHex(out, b);
  }
  out += '\n';
}

}  // namespace

void TraceByte(SequenceTrace& trace, uint8_t b, std::string& out) {
  const uint8_t before = unsaved.seq_state;
  // Must come before FeedChar, which moves seq_state on.
  const ByteStep step = ByteStepOf(before, b);
  uint8_t result = b;
  FeedChar(result);
  if (step.kind == ByteStep::kText) {
    trace.text += char(b);
    return;
  }
  TellText(trace, out);
  // The cut sequence is told and cleared before the switch, so that b can start the next one.
  if (step.cuts && !trace.sequence.empty()) {
    TellDropped(out, trace.sequence, " (cut)");
    trace.sequence.clear();
  }
  switch (step.kind) {
    case ByteStep::kText: break;
    case ByteStep::kIgnored:
      if (!trace.sequence.empty())
        trace.sequence += char(b);
      else
        out += "DEL (ignored)\n";
      break;
    case ByteStep::kControl:
      if (step.name) {
        out += step.name;
        out += '\n';
      } else {
        TellDropped(out, std::string(1, char(b)), " (ignored)");
      }
      break;
    case ByteStep::kSequence:
      trace.sequence += char(b);
      if (unsaved.seq_state != kGround) break;  // it goes on
      if (step.name)
        TellFinal(out, step, before, b);
      else
        TellDropped(out, trace.sequence, " (ignored)");
      trace.sequence.clear();
      break;
  }
}

void EndTrace(SequenceTrace& trace, std::string& out) {
  TellText(trace, out);
  if (!trace.sequence.empty()) TellDropped(out, trace.sequence, " (unfinished)");
  trace.sequence.clear();
}
