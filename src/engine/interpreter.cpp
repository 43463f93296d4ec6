#include "engine/interpreter.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "engine/charsets.h"
#include "engine/reply_queue.h"
#include "engine/screen_ops.h"
#include "engine/video.h"
#include "engine/work_area.h"

// The dispatch is data: one table per sequence state, indexed by the byte that ends or
// continues the sequence, written in the order of the control tables they implement.

namespace {

constexpr uint8_t kGround = 0;
constexpr uint8_t ESC = 0x1B;

// An omitted parameter reads 0, because StartControlSequence clears the array; operations that
// need a count turn 0 into 1 themselves.
unsigned P1() { return unsaved.params[0]; }
unsigned P2() { return unsaved.params[1]; }
// CSI 61 " p selects level 3, at which CSI X, the selective erases and the protection switch do
// nothing.
bool AtVt100Level() { return work.conformance_level == 3; }
// There is no null test, so print_request_ref must be bound before a print request or FullReset
// runs.
uint16_t& PrintRequest() { return *unsaved.print_request_ref; }

// --- replies ---------------------------------------------------------------------------

void ReplyDeviceAttributes() { AppendReply(AtVt100Level() ? "\x1b[?1;2c" : "\x1b[?62;2;6;9c"); }

void ReplyCursorPosition() {
  char s[16];
  int n =
      std::snprintf(s, sizeof s, "\x1b[%u;%uR", unsigned(work.kursori_y), unsigned(work.kursori_x));
  AppendReply(std::string_view(s, size_t(n)));
}

// DECREPTPARM: parity, data bits and the line speed as DEC's speed code, twice.
const char* SpeedCode(unsigned speed) {
  static constexpr struct {
    unsigned below;
    const char* code;
  } kCodes[] = {{85, "8;8"},       {120, "16;16"},    {160, "32;32"},  {310, "48;48"},
                {610, "56;56"},    {1210, "64;64"},   {2410, "88;88"}, {4810, "104;104"},
                {9610, "112;112"}, {19210, "120;120"}};
  for (const auto& c : kCodes)
    if (speed < c.below) return c.code;
  return "128;128";  // DEC's next code; lines faster than 19200 bits/s
}

// The reply is built piece by piece in the queue: parity N, 8 data bits and 9600 bits/s give ESC
// [2;1;1;112;112;1;0x.
void ReplyTerminalParameters() {
  AppendReply("\x1b[2;");
  AppendReply(unsaved.report_parity == 'N' ? "1;" : unsaved.report_parity == 'O' ? "4;" : "5;");
  AppendReply(unsaved.report_data_bits == 8 ? "1;" : "2;");
  AppendReply(SpeedCode(unsaved.report_speed));
  AppendReply(";1;0x");
}

// --- printing requests -------------------------------------------------------------------

void PrintScreen() {
  // Private mode 19 chooses between the whole terminal area and the scroll region; private mode 18
  // makes the request 2 instead of 1.
  if (work.print_full_screen == 1) {
    *unsaved.print_first_ref = 1;
    *unsaved.print_last_ref = kTermRows;
  } else {
    *unsaved.print_first_ref = work.rullaus_alku;
    *unsaved.print_last_ref = work.rullaus_loppu;
  }
  PrintRequest() = work.print_form_feed == 1 ? 2 : 1;
}

// --- the tables ----------------------------------------------------------------------------

// Every row of a table carries the mnemonic of its control function, so that code, table
// and the control tables they implement read side by side, and a trace can name what a
// byte did (ByteStepOf). The rows named in lower case, and CSI and ESC, carry a sequence
// on; the others are the functions that end it.

// A table from byte to action, with each row's mnemonic beside its action.
template <class Action, size_t N>
struct ByteTable {
  std::array<Action, N> actions;
  std::array<const char*, N> names;  // nullptr: no row, the byte takes the table's default
};
template <class Action>
struct Row {
  uint8_t byte;
  const char* name;
  Action action;
};

template <class Action, size_t N>
constexpr ByteTable<Action, N> MakeByteTable(std::initializer_list<Row<Action>> rows,
                                             Action otherwise, const char* otherwiseName) {
  ByteTable<Action, N> t{};
  for (auto& a : t.actions) a = otherwise;
  for (auto& n : t.names) n = otherwiseName;
  for (const Row<Action>& r : rows) {
    t.actions[r.byte] = r.action;
    t.names[r.byte] = r.name;
  }
  return t;
}

// --- C0 controls (every state) -----------------------------------------------------------

using C0Action = uint8_t (*)();
using C0Table = ByteTable<C0Action, 32>;

uint8_t Ignore() { return 0; }
uint8_t LineFeedResult() {
  Touch();
  LineFeed();
  return 10;
}

// The bytes not listed are ignored: NUL, ENQ (no answerback), XON, XOFF, EM and the rest.
// clang-format off
constexpr C0Table kC0 = MakeByteTable<C0Action, 32>({
    {0x07, "BEL", [] { RingBell(); return uint8_t(7); }},
    {0x08, "BS", [] { Backspace(); return uint8_t(8); }},
    {0x09, "HT", [] { HorizontalTab(); return uint8_t(9); }},
    {0x0A, "LF", LineFeedResult},
    {0x0B, "VT", LineFeedResult},
    {0x0C, "FF", LineFeedResult},
    {0x0D, "CR", [] { CarriageReturn(); return uint8_t(13); }},
    {0x0E, "SO", [] { InvokeLeft(kSlotG1); return uint8_t(0); }},
    {0x0F, "SI", [] { InvokeLeft(kSlotG0); return uint8_t(0); }},
    {0x18, "CAN", [] { unsaved.seq_state = kGround; return uint8_t(0); }},
    {0x1A, "SUB", [] { unsaved.seq_state = kGround; PutChar(0x0E); return uint8_t(0x0E); }},
    {0x1B, "ESC", [] { StartEscape(); return uint8_t(0); }},
    {0x1D, "GS", [] { PrintRequest() |= 0x8000; return uint8_t(0); }},  // vector graphics
}, Ignore, nullptr);
// clang-format on

// --- final-byte tables ---------------------------------------------------------------------

// A final's action runs after seq_state has been set to ground; it may set another state.
using FinalAction = void (*)(uint8_t final);
using FinalTable = ByteTable<FinalAction, 128>;

void NoAction(uint8_t) {}

// otherwise (and its name) is the row of every final not listed.
constexpr FinalTable MakeTable(std::initializer_list<Row<FinalAction>> finals,
                               FinalAction otherwise = NoAction,
                               const char* otherwiseName = nullptr) {
  return MakeByteTable<FinalAction, 128>(finals, otherwise, otherwiseName);
}

// The byte itself becomes the state, without kCollecting, so the next byte goes to that state's
// handler and not to the parameters.
void EnterState(uint8_t final) { unsaved.seq_state = final; }

// "?", ">" and "!" among the parameters of a control sequence (anywhere among them).
constexpr bool IsParameterMarker(uint8_t b) { return b == '?' || b == '>' || b == '!'; }

// clang-format off
constexpr FinalTable kEscFinals = MakeTable({
    {'[', "CSI", [](uint8_t) { StartControlSequence(); }},
    {'#', "introducer", EnterState},
    {'(', "introducer", EnterState},
    {')', "introducer", EnterState},
    {'*', "introducer", EnterState},
    {'+', "introducer", EnterState},
    {'D', "IND", [](uint8_t) { Index(); }},
    {'E', "NEL", [](uint8_t) { NextLine(); }},
    {'M', "RI", [](uint8_t) { ReverseIndex(); }},
    {'7', "DECSC", [](uint8_t) { SaveCursor(); }},
    {'8', "DECRC", [](uint8_t) { RestoreCursor(); }},
    {'H', "HTS", [](uint8_t) { SetTabStop(); }},
    {'Z', "DECID", [](uint8_t) { ReplyDeviceAttributes(); }},
    {'c', "RIS", [](uint8_t) { FullReset(); }},
    {'i', "MC", [](uint8_t) { PrintScreen(); }},  // as CSI 0 i
    {'n', "LS2", [](uint8_t) { InvokeLeft(kSlotG2); }},
    {'o', "LS3", [](uint8_t) { InvokeLeft(kSlotG3); }},
    {'~', "LS1R", [](uint8_t) { InvokeRight(kSlotG1); }},
    {'}', "LS2R", [](uint8_t) { InvokeRight(kSlotG2); }},
    {'|', "LS3R", [](uint8_t) { InvokeRight(kSlotG3); }},
    {'N', "SS2", [](uint8_t) { work.single_shift = 2; }},
    {'O', "SS3", [](uint8_t) { work.single_shift = 3; }},
});
// clang-format on

void SetAnsiMode(unsigned v) {
  switch (P1()) {
    case 4: work.insert_mode = uint8_t(v); break;
    case 12: *unsaved.no_echo_ref = uint16_t(v); break;
    case 20: work.newline_mode = uint8_t(v); break;
  }
}

void MediaCopy() {
  switch (P1()) {
    case 0: PrintScreen(); break;
    case 4: PrintRequest() = 0; break;
    case 5: PrintRequest() = 4; break;
  }
}

void SetEraseChar(uint8_t) { work.erase_char = uint8_t(P1()); }

// clang-format off
constexpr FinalTable kCsiFinals = MakeTable({
    {'A', "CUU", [](uint8_t) { CursorUp(P1()); }},
    {'B', "CUD", [](uint8_t) { CursorDown(P1()); }},
    {'C', "CUF", [](uint8_t) { CursorForward(P1()); }},
    {'D', "CUB", [](uint8_t) { CursorBack(P1()); }},
    {'H', "CUP", [](uint8_t) { CursorPosition(P1(), P2()); }},
    {'f', "HVP", [](uint8_t) { CursorPosition(P1(), P2()); }},
    {'L', "IL", [](uint8_t) { InsertLines(P1()); }},
    {'M', "DL", [](uint8_t) { DeleteLines(P1()); }},
    {'@', "ICH", [](uint8_t) { InsertChars(P1()); }},
    {'P', "DCH", [](uint8_t) { DeleteChars(P1()); }},
    {'J', "ED", [](uint8_t) { EraseDisplay(P1()); }},
    {'K', "EL", [](uint8_t) { EraseLine(P1()); }},
    {'X', "ECH", [](uint8_t) { if (!AtVt100Level()) EraseChars(P1()); }},
    {'m', "SGR", [](uint8_t) {
       int count = unsaved.param_index < kParamCount ? unsaved.param_index + 1 : kParamCount;
       SetRendition(unsaved.params, count);
     }},
    {'g', "TBC", [](uint8_t) { ClearTabStops(P1()); }},
    {'r', "DECSTBM", [](uint8_t) { SetScrollRegion(P1(), P2()); }},
    {'h', "SM", [](uint8_t) { SetAnsiMode(1); }},
    {'l', "RM", [](uint8_t) { SetAnsiMode(0); }},
    {'n', "DSR", [](uint8_t) {
       if (P1() == 5) AppendReply("\x1b[0n");
       if (P1() == 6) ReplyCursorPosition();
     }},
    {'c', "DA", [](uint8_t) { ReplyDeviceAttributes(); }},
    {'x', "DECREQTPARM", [](uint8_t) { ReplyTerminalParameters(); }},
    {'i', "MC", [](uint8_t) { MediaCopy(); }},
    {'s', "ERASECHAR", SetEraseChar},  // this terminal's own: the byte erases write
    {'"', "intermediate", EnterState},
});
// clang-format on

// clang-format off
constexpr FinalTable kQuoteFinals = MakeTable({
    {'p', "DECSCL", [](uint8_t) { work.conformance_level = P1() == 61 ? 3 : 1; }},
    {'q', "DECSCA", [](uint8_t) {
       if (AtVt100Level()) return;
       if (P1() == 0 || P1() == 2) work.protect_mode = 0;
       if (P1() == 1) work.protect_mode = 1;
     }},
});
// clang-format on

void SetDecMode(uint8_t v) {
  switch (P1()) {
    case 1: work.cursor_keys_mode = v; break;
    case 2: work.ansi_mode = v; break;
    case 3:
      work.column_mode = v;
      // EraseRange ignores protection, unlike EraseSpan under a selective erase, so setting or
      // resetting this mode clears protected cells too.
      EraseRange(0, kTermRows * kScreenCols);
      Touch();
      CursorHome();
      break;
    case 4: work.scroll_mode = v; break;
    case 5:
      work.screen_mode = v;
      SetScreenReverse(v);
      break;
    case 6:
      // The mode must be stored first, since CursorHome reads it: with a region of rows 5 to 20,
      // setting it homes to row 5 and resetting it to row 1.
      work.origin_mode = v;
      Touch();
      CursorHome();
      break;
    case 7: work.autowrap_mode = v; break;
    case 8: work.autorepeat_mode = v; break;
    case 9: work.interlace_mode = v; break;
    case 18: work.print_form_feed = v; break;
    case 19: work.print_full_screen = v; break;
    case 25:
      work.cursor_visible = v;
      ProgramCursorShape();
      break;
  }
}

// clang-format off
constexpr FinalTable kPrivateFinals = MakeTable({
    {'h', "DECSET", [](uint8_t) { SetDecMode(1); }},
    {'l', "DECRST", [](uint8_t) { SetDecMode(0); }},
    {'i', "MC", [](uint8_t) {
       switch (P1()) {
         case 1:
           *unsaved.print_first_ref = *unsaved.print_last_ref = work.kursori_y;
           PrintRequest() = 1;
           break;
         case 4: PrintRequest() = 0; break;
         case 5: PrintRequest() = 3; break;
       }
     }},
    {'J', "DECSED", [](uint8_t) {
       if (AtVt100Level()) return;
       work.selective_erase = 1;
       EraseDisplay(P1());
     }},
    {'K', "DECSEL", [](uint8_t) {
       if (AtVt100Level()) return;
       work.selective_erase = 1;
       EraseLine(P1());
     }},
    {'n', "DSR", [](uint8_t) {
       switch (P1()) {
         case 15: AppendReply("\x1b[?10n"); break;  // printer ready
         case 25: AppendReply("\x1b[?21n"); break;  // user-defined keys locked
         case 26: AppendReply("\x1b[?27;6n"); break;  // keyboard language Finnish
       }
     }},
});
// clang-format on

// clang-format off
constexpr FinalTable kSecondaryFinals = MakeTable({
    {'c', "DA2", [](uint8_t) { if (!AtVt100Level()) AppendReply("\x1b[>1;20;0c"); }},
    {'s', "ERASECHAR", SetEraseChar},
});
// clang-format on

constexpr FinalTable kSoftResetFinals = MakeTable(
    {}, [](uint8_t) { SoftReset(); }, "DECSTR");

// ESC # final: every final marks the line (MarkLine tells the lower half from the rest).
// clang-format off
constexpr FinalTable kLineFinals = MakeTable({
    {'3', "DECDHL", MarkLine},  // top half
    {'4', "DECDHL", MarkLine},  // bottom half
    {'5', "DECSWL", MarkLine},
    {'6', "DECDWL", MarkLine},
    {'8', "DECALN", MarkLine},
}, MarkLine, "MARKLINE");
// clang-format on

template <int slot>
void DesignateFinal(uint8_t final) {
  Designate(slot, final);
}
constexpr FinalTable kG0Finals = MakeTable({}, DesignateFinal<kSlotG0>, "SCS G0");
constexpr FinalTable kG1Finals = MakeTable({}, DesignateFinal<kSlotG1>, "SCS G1");
constexpr FinalTable kG2Finals = MakeTable({}, DesignateFinal<kSlotG2>, "SCS G2");
constexpr FinalTable kG3Finals = MakeTable({}, DesignateFinal<kSlotG3>, "SCS G3");

// --- sequence states -----------------------------------------------------------------------

void RunFinal(const FinalTable& table, uint8_t final) {
  unsaved.seq_state = kGround;
  table.actions[final](final);
}

// A byte of a control sequence in the state whose finals are in the table. On a cache line
// of its own, as the interpreter's other hot code (PrintRun says why).
template <const FinalTable& finals>
[[gnu::aligned(64)]] void CollectCsi(uint8_t b) {
  if (b >= 0x40) {  // most bytes that get here are finals
    RunFinal(finals, b);
  } else if (IsParameterMarker(b)) {
    EnterParameterState(b);
  } else if (!CollectParameterByte(b)) {
    RunFinal(finals, b);
  }
}

template <const FinalTable& finals>
void Finish(uint8_t b) {
  RunFinal(finals, b);
}

using StateAction = void (*)(uint8_t b);

// The state each sequence byte is taken in: its action, and the table of its finals.
struct StateRow {
  uint8_t state;
  StateAction action;
  const FinalTable* finals;
};
constexpr StateRow kStateRows[] = {
    {ESC, Finish<kEscFinals>, &kEscFinals},
    {'[', CollectCsi<kCsiFinals>, &kCsiFinals},
    {'?', CollectCsi<kPrivateFinals>, &kPrivateFinals},
    {'>', CollectCsi<kSecondaryFinals>, &kSecondaryFinals},
    {'!', CollectCsi<kSoftResetFinals>, &kSoftResetFinals},
    {'"', Finish<kQuoteFinals>, &kQuoteFinals},
    {'#', Finish<kLineFinals>, &kLineFinals},
    {'(', Finish<kG0Finals>, &kG0Finals},
    {')', Finish<kG1Finals>, &kG1Finals},
    {'*', Finish<kG2Finals>, &kG2Finals},
    {'+', Finish<kG3Finals>, &kG3Finals},
};

// A state the interpreter never enters ends in ground.
void LeaveUnknownState(uint8_t) { unsaved.seq_state = kGround; }

constexpr std::array<StateAction, 128> MakeStateTable() {
  std::array<StateAction, 128> t{};
  for (auto& a : t) a = LeaveUnknownState;
  for (const StateRow& r : kStateRows) t[r.state] = r.action;
  return t;
}
constexpr auto kStates = MakeStateTable();

const FinalTable* FinalsOfState(uint8_t state) {
  for (const StateRow& r : kStateRows)
    if (r.state == (state & 0x7F)) return r.finals;
  return nullptr;
}

// 80h..9Fh (and A0h inside a sequence): ESC followed by the byte 40h higher.
uint8_t EightBitControl(uint8_t c) {
  unsaved.seq_state = ESC;
  // 9Bh arrives as 1Bh and becomes 5Bh, the "[" that starts a control sequence. A0h arrives as 20h
  // and becomes 60h, which has no action and just ends the sequence.
  RunFinal(kEscFinals, uint8_t(c + 0x40));
  return 0;
}

uint8_t PrintGlyph(uint8_t glyph) {
  PutChar(glyph);
  return glyph;
}

}  // namespace

// On a cache line of its own (PrintRun says why).
[[gnu::aligned(64)]] uint8_t Interpret(uint8_t b) {
  uint8_t state = unsaved.seq_state;
  if (state == kGround) {
    if (b >= 0x20 && b < 0x7F) return PrintGlyph(LookupLeft(b));
    if (b < 0x20) return kC0.actions[b]();
    if (b == 0x7F) return 0;
    uint8_t c = b & 0x7F;
    if (c < 0x20) return EightBitControl(c);
    return PrintGlyph(LookupRight(b));
  }
  // Inside a sequence, 21h..7Eh continue or end it (the byte FeedChar leaves to this).
  if (uint8_t(b - 0x21) > 0x7E - 0x21) [[unlikely]] {
    if (b < 0x20) return kC0.actions[b]();
    if (b == 0x20 || b == 0x7F) return 0;
    uint8_t c = b & 0x7F;
    if (c <= 0x20) return EightBitControl(c);
    if (c == 0x7F) return 0;
    b = c;
  }
  kStates[state & 0x7F](b);
  return 0;
}

// Text goes to the screen a row at a time, and parameters are collected in a loop of their
// own; every other byte takes Interpret's road.
const uint8_t* InterpretRun(const uint8_t* p, const uint8_t* end) {
  const uint16_t request = PrintRequest();
  while (p < end) {
    const uint8_t state = unsaved.seq_state;
    uint8_t b = *p;
    if (state == kGround && (uint8_t(b - 0x20) <= 0x7E - 0x20 || b >= 0xA0) && PrintsByLookup()) {
      const uint8_t* printed = PrintRun(p, end, TextTableInUse());
      if (printed != p) {
        p = printed;
        continue;
      }
    } else if (CollectingParameters(state)) {
      const uint8_t* collected = CollectParameters(p, end);
      if (collected != p) {
        p = collected;
        continue;
      }
    }
    ++p;
    if (CarrySequence(b)) continue;
    Interpret(b);
    if (PrintRequest() != request) break;
  }
  return p;
}

ByteStep ByteStepOf(uint8_t state, uint8_t b) {
  if (b < 0x20) {
    const bool cuts = b == 0x18 || b == 0x1A || b == ESC;
    return {b == ESC ? ByteStep::kSequence : ByteStep::kControl, cuts, kC0.names[b]};
  }
  const uint8_t c = b & 0x7F;
  // An 8-bit control is ESC and the byte 40h higher; inside a sequence A0h is one too.
  if (b >= 0x80 && c < (state == kGround ? 0x20 : 0x21))
    return {ByteStep::kSequence, true, kEscFinals.names[c + 0x40]};
  if (state == kGround) return {b == 0x7F ? ByteStep::kIgnored : ByteStep::kText, false, nullptr};
  if (c == 0x20 || c == 0x7F) return {ByteStep::kIgnored, false, nullptr};
  const FinalTable* finals = FinalsOfState(state);
  const bool parameter =
      CollectingParameters(state) && (IsParameterMarker(c) || c == ';' || unsigned(c - '0') <= 9);
  if (!finals || parameter) return {ByteStep::kSequence, false, nullptr};
  return {ByteStep::kSequence, false, finals->names[c]};
}

void FullReset() {
  Touch();
  work.kursori_x = 1;
  work.kursori_y = 1;
  work.cursor_keys_mode = 0;
  for (ShadowRow& row : unsaved.shadow_rows) {
    std::memset(row.flags, 0, sizeof row.flags);
    row.flagged = false;
  }
  work.selective_erase = 0;
  EraseDisplay(0);
  work.rullaus_alku = 1;
  work.rullaus_loppu = kTermRows;
  work.current_attr = work.blank_attr;
  work.rendition = 0;
  work.protect_mode = work.single_shift = work.print_form_feed = work.print_full_screen = 0;
  PrintRequest() = 0;
  work.wrap_pending = work.insert_mode = work.newline_mode = 0;
  work.origin_mode = work.autowrap_mode = 0;
  work.cursor_visible = 1;
  work.cursor_top = 6;
  work.cursor_bottom = 7;
  work.conformance_level = 1;
  ProgramCursorShape();
  ResetTabStops();
  ResetCharsets();
  unsaved.seq_state = kGround;
}

// Resets modes, character sets and margins but leaves the screen's cells, the cursor position and
// the tab stops alone.
void SoftReset() {
  ResetCharsets();
  work.cursor_visible = 1;
  work.cursor_top = 6;
  work.cursor_bottom = 7;
  work.cursor_keys_mode = 0;
  ProgramCursorShape();
  work.autowrap_mode = work.selective_erase = work.protect_mode = 0;
  work.current_attr = work.blank_attr;
  work.rendition = 0;
  work.single_shift = work.origin_mode = work.insert_mode = 0;
  // The margins are stored directly because SetScrollRegion would also send the cursor home.
  work.rullaus_alku = 1;
  work.rullaus_loppu = kTermRows;
}
