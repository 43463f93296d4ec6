// Byte strings from the host and what they must leave: rows, cursor, replies, host words.
#include "engine/interpreter.h"

#include "engine_fixture.h"

using Interpreter = EngineTest;

namespace {

// The setup bytes go into the same engine as the input and the reply queue is not emptied between
// them, so a setup must not cause a reply of its own.
struct ReplyCase {
  const char* name;
  std::string setup;
  std::string input;
  std::string reply;
};

// In the origin mode case the region starts at row 5, so CSI 2;3H lands on row 5 + 2 - 1 = 6 and
// the report says 6;3, not 2;3.
const ReplyCase kReplyCases[] = {
    {"DA", "", "\x1b[c", "\x1b[?62;2;6;9c"},
    {"DA with parameter", "", "\x1b[0c", "\x1b[?62;2;6;9c"},
    {"DECID", "",
     "\x1b"
     "Z",
     "\x1b[?62;2;6;9c"},
    {"DA at VT100 level", "\x1b[61\"p", "\x1b[c", "\x1b[?1;2c"},
    {"DECID at VT100 level", "\x1b[61\"p", "\x1bZ", "\x1b[?1;2c"},
    {"back to full level", "\x1b[61\"p\x1b[62\"p", "\x1b[c", "\x1b[?62;2;6;9c"},
    {"secondary DA", "", "\x1b[>c", "\x1b[>1;20;0c"},
    {"secondary DA at VT100 level", "\x1b[61\"p", "\x1b[>c", ""},
    {"DSR status", "", "\x1b[5n", "\x1b[0n"},
    {"DSR cursor", "\x1b[3;12H", "\x1b[6n", "\x1b[3;12R"},
    {"DSR cursor is absolute in origin mode", "\x1b[5;20r\x1b[?6h\x1b[2;3H", "\x1b[6n",
     "\x1b[6;3R"},
    {"DSR other", "", "\x1b[7n", ""},
    {"printer status", "", "\x1b[?15n", "\x1b[?10n"},
    {"UDK status", "", "\x1b[?25n", "\x1b[?21n"},
    {"keyboard language", "", "\x1b[?26n", "\x1b[?27;6n"},
    {"DECREQTPARM", "", "\x1b[x", "\x1b[2;1;1;120;120;1;0x"},
    {"DECREQTPARM any parameter", "", "\x1b[1x", "\x1b[2;1;1;120;120;1;0x"},
    {"8-bit CSI DA", "",
     "\x9b"
     "c",
     "\x1b[?62;2;6;9c"},
    {"ESC inside a sequence restarts it", "", "\x1b[12\x1b[c", "\x1b[?62;2;6;9c"},
    {"8-bit CSI restarts a sequence", "",
     "\x1b[?\x9b"
     "5n",
     "\x1b[0n"},
};

class Replies : public EngineTest, public ::testing::WithParamInterface<ReplyCase> {};

}  // namespace

TEST_P(Replies, QueueExactlyTheReply) {
  const ReplyCase& c = GetParam();
  Feed(c.setup);
  Feed(c.input);
  // The qualifier is needed: inside this fixture the plain name Replies means the class itself,
  // which hides the inherited helper.
  EXPECT_EQ(EngineTest::Replies(), c.reply);
}

INSTANTIATE_TEST_SUITE_P(Table, Replies, ::testing::ValuesIn(kReplyCases),
                         [](const auto& param_info) {
                           std::string n;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and wants them unique, so two case names must still differ once
                           // their other characters have become underscores.
                           for (char ch : std::string(param_info.param.name))
                             n += isalnum(uint8_t(ch)) ? ch : '_';
                           return n;
                         });

// After the leading 2 come parity (N 1, O 4, E and M 5), data bits (8 gives 1, 7 gives 2) and the
// speed code twice. So 300, 7, 'O' gives 4;2;48;48.
TEST_F(Interpreter, DecreptparmFollowsTheLineReport) {
  struct {
    uint16_t speed;
    uint8_t data;
    uint8_t parity;
    const char* reply;
  } cases[] = {
      {75, 8, 'N', "\x1b[2;1;1;8;8;1;0x"},        {110, 7, 'E', "\x1b[2;5;2;16;16;1;0x"},
      {300, 7, 'O', "\x1b[2;4;2;48;48;1;0x"},     {1200, 8, 'M', "\x1b[2;5;1;64;64;1;0x"},
      {2400, 8, 'N', "\x1b[2;1;1;88;88;1;0x"},    {9600, 8, 'N', "\x1b[2;1;1;112;112;1;0x"},
      {19200, 8, 'N', "\x1b[2;1;1;120;120;1;0x"}, {38400, 8, 'N', "\x1b[2;1;1;128;128;1;0x"},
  };
  for (const auto& c : cases) {
    SetLineReport(c.speed, c.data, c.parity, 1);
    // Both indices go back to zero to empty the queue; otherwise Replies() would also return the
    // answers of the earlier cases.
    unsaved.reply_count = unsaved.reply_read = 0;
    Feed("\x1b[x");
    EXPECT_EQ(Replies(), c.reply) << c.speed;
  }
}

TEST_F(Interpreter, RepliesBeyondEightyBytesAreCut) {
  for (int i = 0; i < 10; ++i) Feed("\x1b[c");  // 10 x 12 bytes
  EXPECT_EQ(Replies().size(), 80u);
  // Six whole replies take 72 bytes, which leaves 8 for the seventh. The cut falls inside a reply;
  // the reply that does not fit is not dropped whole.
  EXPECT_EQ(Replies().substr(72), "\x1b[?62;2;");
}

TEST_F(Interpreter, ResultBytes) {
  // The literal has 17 bytes, so the length 18 takes in its terminating NUL and a zero byte is fed
  // last. The expected string needs a length too, or it would end at its first zero.
  std::string results =
      Feed(std::string("a\x07\x08\x09\x0a\x0b\x0c\x0d\x1a\x05\x0e\x0f\x1b[1m\x7f", 18));
  // VT and FF come back as 0A like LF, and SUB as 0E. ENQ, the shifts, the bytes of the CSI
  // sequence, DEL and NUL come back as 0.
  EXPECT_EQ(results, std::string("a\x07\x08\x09\x0a\x0a\x0a\x0d\x0e\0\0\0\0\0\0\0\0", 18));
  EXPECT_EQ(Feed("{"), "\x84");  // the CP437 byte printed
  EXPECT_EQ(keyboard.bells, 1);
}

TEST_F(Interpreter, EightBitCsiErasesLikeSevenBit) {
  Feed(
      "top\x1b[2;1Hsecond\x9b"
      "2J");
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(2), "");
  // Erasing the whole screen does not move the cursor: it stays after the six letters of "second",
  // in column 7.
  EXPECT_EQ(Cursor(), std::make_pair(7, 2));
}

TEST_F(Interpreter, EightBitEscapeEquivalents) {
  Feed("\x1b[5;1Hx\x84");  // IND
  EXPECT_EQ(Cursor(), std::make_pair(2, 6));
  Feed("\x85");  // NEL
  EXPECT_EQ(Cursor(), std::make_pair(1, 7));
  Feed("\x8d\x8d");  // RI
  EXPECT_EQ(Cursor(), std::make_pair(1, 5));
  // CSI 3g clears the tab stops first, so the tab from column 1 can stop at 30 only because 88h
  // set a stop there.
  Feed("\x1b[3g\x1b[1;30H\x88\r\t");  // HTS
  EXPECT_EQ(Cursor(), std::make_pair(30, 1));
}

TEST_F(Interpreter, OnlyTheFirstParameterOfModesCounts) {
  Feed("\x1b[?1;7h");
  EXPECT_EQ(work.cursor_keys_mode, 1);
  EXPECT_EQ(work.autowrap_mode, 0);
  Feed("\x1b[4;20h");
  EXPECT_EQ(work.insert_mode, 1);
  EXPECT_EQ(work.newline_mode, 0);
}

// Both bytes end the sequence, so the letter after them is text. CAN leaves no mark, while SUB
// prints the glyph 0E in its place.
TEST_F(Interpreter, CanAndSubCancelSequences) {
  Feed(
      "\x1b[3\x18"
      "A");
  EXPECT_EQ(Row(1), "A");
  Feed(
      "\x1b[2\x1a"
      "B");
  EXPECT_EQ(Row(1),
            "A\x0e"
            "B");
}

TEST_F(Interpreter, DelIsIgnoredEverywhere) {
  // DEL is dropped in text, after the CSI and after the parameter digit. The sequence is still CSI
  // 2 C, which leaves two blanks before the c.
  Feed(
      "a\x7f"
      "b\x1b[\x7f"
      "2\x7f"
      "C"
      "c");
  EXPECT_EQ(Row(1), "ab  c");
}

TEST_F(Interpreter, ControlsInsideASequenceActAndKeepIt) {
  // CR takes the cursor from column 3 to 1 and BS cannot go further left. The 3 collected between
  // them survives, so C moves to column 4.
  Feed(
      "ab\x1b[\r"
      "3\x08"
      "C");  // CR and BS run, the CSI 3 C still ends
  EXPECT_EQ(Cursor(), std::make_pair(4, 1));
  Feed("\x1b[ 2C");  // a space is ignored in a sequence
  EXPECT_EQ(Cursor(), std::make_pair(6, 1));
}

TEST_F(Interpreter, ParametersWrapModulo65536AndExtraOnesAreHarmless) {
  Feed("\x1b[65537;5H");  // 65537 mod 65536 = 1
  EXPECT_EQ(Cursor(), std::make_pair(5, 1));
  Feed("\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24;25;26;27;28;29;30;31m");
  EXPECT_EQ(+work.rendition, 15);  // 1, 4, 5 and 7 are among the seven kept; 22 and later are not
  // The seven parameters kept are six zeros and the 7, which sets bit 8. The 1 in eighth place is
  // dropped, or the result would be 9.
  Feed("\x1b[0;0;0;0;0;0;7;1m");
  EXPECT_EQ(+work.rendition, 8);
}

TEST_F(Interpreter, EraseCharacterChangesWhatErasesWrite) {
  // CSI s without a parameter makes the erase character 0, so an erased cell is 0700: attribute 07
  // in the high byte, character 00 in the low one.
  Feed("abc\x1b[s\x1b[1;1H\x1b[K");
  EXPECT_EQ(Cell(1, 1), 0x0700);
  uint16_t cell;
  ReadScreen(&cell, 1, 2, 1);
  EXPECT_EQ(cell, 0x0700);
  // The parameter is the decimal character code; 46 is the full stop.
  Feed("\x1b[>46s\x1b[K");
  EXPECT_EQ(Char(1, 1), '.');
}

TEST_F(Interpreter, HostWords) {
  printRequest = 0x0003;
  Feed("\x1d");
  // 1Dh sets the top bit and keeps the bits already in the word: 0003 becomes 8003.
  EXPECT_EQ(printRequest, 0x8003);
  Feed("\x1b[12h");
  EXPECT_EQ(noLocalEcho, 1);
  Feed("\x1b[12l");
  EXPECT_EQ(noLocalEcho, 0);

  // The cases share one engine, so their order matters. Mode 19 from the third case widens the
  // rows to 1 to 24 until the fourth resets it, and mode 18 from the fourth stays on for those
  // after it.
  struct {
    const char* input;
    uint16_t request, first, last;
  } prints[] = {
      {"\x1b[4;18r\x1b[i", 1, 4, 18},
      {"\x1b[4;18r\x1bi", 1, 4, 18},
      {"\x1b[4;18r\x1b[?19h\x1b[0i", 1, 1, 24},
      {"\x1b[?19l\x1b[?18h\x1b[4;18r\x1b[i", 2, 4, 18},
      {"\x1b[7;1H\x1b[?1i", 1, 7, 7},
      {"\x1b[5i", 4, 0, 0},
      {"\x1b[4i", 0, 0, 0},
      {"\x1b[?5i", 3, 0, 0},
      {"\x1b[?4i", 0, 0, 0},
  };
  for (const auto& p : prints) {
    // The words are cleared before each case, so a zero in the table means that the case left that
    // word at zero.
    printRequest = printFirstRow = printLastRow = 0;
    Feed(p.input);
    // Adding 1 skips the leading ESC, which would garble the failure message.
    EXPECT_EQ(printRequest, p.request) << p.input + 1;
    EXPECT_EQ(printFirstRow, p.first) << p.input + 1;
    EXPECT_EQ(printLastRow, p.last) << p.input + 1;
  }
}

TEST_F(Interpreter, LevelThreeRefusesWhatAVt100Lacks) {
  Feed("\x1b[61\"p");
  Feed("ABCDEF\x1b[1;1H\x1b[3X");  // ECH refused
  EXPECT_EQ(Row(1), "ABCDEF");
  // The cursor is at (1, 1) and no cell is protected, so a selective erase that ran would blank
  // the row.
  Feed("\x1b[?K\x1b[?J");  // DECSEL, DECSED refused
  EXPECT_EQ(Row(1), "ABCDEF");
  Feed("\x1b[1\"q");  // DECSCA refused
  EXPECT_EQ(work.protect_mode, 0);
  // The plain erase still works at this level, and the shorter DA reply confirms that the level is
  // still in force.
  Feed("\x1b[2J\x1b[c");
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Replies(), "\x1b[?1;2c");
}

TEST_F(Interpreter, ControlStringsArePrintedAsText) {
  // The introducer and terminator print nothing, but P is not followed by any string collection,
  // so the data between them reaches the screen. The 8-bit forms 90h and 9Ch behave the same.
  Feed("\x1bPqdata\x1b\\");
  EXPECT_EQ(Row(1), "qdata");
  Feed(
      "\r\n\x90"
      "abc\x9c"
      "d");
  EXPECT_EQ(Row(2), "abcd");
}

TEST_F(Interpreter, FullResetKeepsWhatItMust) {
  SetLineReport(2400, 7, 'E', 1);
  Feed("\x1b[?5h\x1b[>0s");  // reverse screen, erase char 0
  // These set the region, rendition, modes, protection, level and G2 away from their starting
  // values, so the checks below can tell what the reset restores from what it keeps.
  Feed("text\x1b[3;10r\x1b[1;4m\x1b[?7h\x1b[4h\x1b[20h\x1b[?1h\x1b[1\"q\x1b[61\"p\x1b*0");
  Feed(
      "\x1b[6;6H\x1b"
      "7\x1b[3g");
  // Row 25 lies below the 24 rows of the terminal screen, and the reset must leave it alone.
  WriteTextAt(1, 25, 0x70, ShortStr("status"), 0);
  Feed(
      "\x1b"
      "c");
  EXPECT_EQ(Cursor(), std::make_pair(1, 1));
  EXPECT_EQ(Cell(1, 1), 0x7000);  // erased with erase_char 0 and the reverse blank_attr
  EXPECT_EQ(Cell(80, 24), 0x7000);
  EXPECT_EQ(Row(25), "status");
  EXPECT_EQ(work.rullaus_alku, 1);
  EXPECT_EQ(work.rullaus_loppu, 24);
  EXPECT_EQ(+work.rendition, 0);
  // The rendition is cleared but the reversed screen mode survives, so plain text now has
  // attribute 70h.
  EXPECT_EQ(work.current_attr, 0x70);
  EXPECT_EQ(+work.normal_reverse, 8);
  EXPECT_EQ(work.screen_mode, 1);
  EXPECT_EQ(work.autowrap_mode | work.insert_mode | work.newline_mode | work.cursor_keys_mode, 0);
  EXPECT_EQ(work.protect_mode, 0);
  EXPECT_EQ(work.conformance_level, 1);
  EXPECT_EQ(+work.G2.target, 2);  // kept: DEC special graphics from ESC * 0
  EXPECT_EQ(work.saved_x, 6);     // the DECSC area survives
  // CSI 3g had removed the stops, so finding them at columns 1, 9, 17 and so on shows that the
  // reset put them back.
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(work.tab_stops[col - 1], (col - 1) % 8 == 0) << col;
  // The line report also outlives the reset: 7 data bits, even parity and 2400 give 5;2;88;88.
  Feed("\x1b[x");
  EXPECT_EQ(Replies(), "\x1b[2;5;2;88;88;1;0x");
}

TEST_F(Interpreter, SoftResetLeavesScreenAndCursor) {
  Feed("keep\x1b[5;10r\x1b[7m\x1b[?6h\x1b[?7h\x1b[?25l\x1b[3;3H\x1b[!p");
  EXPECT_EQ(Row(1), "keep");
  // Origin mode was on when CSI 3;3H ran, so row 3 of a region starting at 5 is screen row 7. The
  // reset turns the mode off without moving the cursor.
  EXPECT_EQ(Cursor(), std::make_pair(3, 7));
  EXPECT_EQ(work.rullaus_alku, 1);
  EXPECT_EQ(work.rullaus_loppu, 24);
  EXPECT_EQ(work.origin_mode | work.autowrap_mode | work.rendition, 0);
  EXPECT_EQ(work.cursor_visible, 1);
  EXPECT_EQ(work.current_attr, 0x07);
}

TEST_F(Interpreter, DecPrivateModesAreRecorded) {
  struct {
    int mode;
    // A pointer to member lets one loop check a different field for each mode number.
    uint8_t WorkArea::*field;
  } modes[] = {{1, &WorkArea::cursor_keys_mode}, {2, &WorkArea::ansi_mode},
               {4, &WorkArea::scroll_mode},      {7, &WorkArea::autowrap_mode},
               {8, &WorkArea::autorepeat_mode},  {9, &WorkArea::interlace_mode},
               {18, &WorkArea::print_form_feed}, {19, &WorkArea::print_full_screen}};
  for (const auto& m : modes) {
    Feed("\x1b[?" + std::to_string(m.mode) + "h");
    EXPECT_EQ(work.*m.field, 1) << m.mode;
    // Resetting mode 2 leaves ansi_mode at 0 while the later rows still send CSI sequences, so the
    // loop relies on that mode not changing how they are read.
    Feed("\x1b[?" + std::to_string(m.mode) + "l");
    EXPECT_EQ(work.*m.field, 0) << m.mode;
  }
}

TEST_F(Interpreter, ColumnModeClearsTheTerminalScreen) {
  WriteTextAt(1, 25, 0x70, ShortStr("status"), 0);
  // The text and the cursor position away from home are there to show that switching the column
  // mode both clears rows and homes the cursor.
  Feed("text\x1b[10;20H\x1b[?3h");
  EXPECT_EQ(work.column_mode, 1);
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(25), "status");
  EXPECT_EQ(Cursor(), std::make_pair(1, 1));
}

TEST_F(Interpreter, ScreenReverseChangesNewCellsOnly) {
  // The a was printed before the switch and keeps 07, as the screen is not repainted. The b and
  // the cells erased after it take 70h.
  Feed(
      "a\x1b[?5h"
      "b\x1b[K");
  EXPECT_EQ(Attr(1, 1), 0x07);
  EXPECT_EQ(Attr(2, 1), 0x70);
  EXPECT_EQ(Attr(3, 1), 0x70);
  Feed("\x1b[7mc");
  EXPECT_EQ(Attr(3, 1), 0x07);  // reverse on reverse
}
