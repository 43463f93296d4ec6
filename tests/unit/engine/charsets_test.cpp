// Designation, invocation and single shifts, and the glyphs each table gives.
#include "engine/charsets.h"

#include "engine_fixture.h"

using Charsets = EngineTest;

TEST_F(Charsets, FinnishBaseSetAndUsAscii) {
  // In the Finnish set these eight ASCII codes print as CP437 letters, so the expected row is the
  // CP437 bytes: [ gives 8E and { gives 84.
  Feed("[\\]^{|}~");
  EXPECT_EQ(Row(1), "\x8e\x99\x8f\x9a\x84\x94\x86\x81");
  UseUsAscii();
  // The literal is split because a hex escape takes every hex digit after it; \x1bc would be one
  // escape. The reset clears the row and homes the cursor.
  Feed(
      "\x1b"
      "c[{");
  EXPECT_EQ(Row(1), "[{");
  Feed("\x1b(C{");  // the Finnish final is Finnish whatever the base set
  EXPECT_EQ(Row(1), "[{\x84");
}

TEST_F(Charsets, NationalFinalsDesignateTheBaseSet) {
  for (char final : std::string("BA4RQKYE6ZH7=")) {
    SetUp();
    // Line drawing goes into G0 first, where { would show as E3. Seeing 84 proves that the final
    // replaced it.
    Feed(std::string("\x1b(0\x1b(") + final + "#{");
    EXPECT_EQ(Row(1), "#\x84") << final;  // no pound sign for the UK set
  }
  Feed("\x1b(X{");  // an unknown final changes nothing
  EXPECT_EQ(Row(1), "#\x84\x84");
}

TEST_F(Charsets, LineDrawingThroughG0AndThroughShiftOut) {
  Feed("\x1b(0q`a~_\x1b(B\r\n");
  EXPECT_EQ(Row(1), "\xc4\x04\xb1\xfa");  // and 5Fh a blank
  // ESC ) 0 fills G1 without invoking it, so the a stays a letter until 0Eh; 0Fh returns to G0.
  Feed(
      "\x1b)0a\x0eqx\x0f"
      "q");
  EXPECT_EQ(Row(2), "a\xc4\xb3q");
}

TEST_F(Charsets, SingleShiftsLastOneCharacter) {
  // G2 is line drawing and G3 Suppl. ESC N turns the first q into C4 and the second is plain
  // again; 8E and 8F do the same as 8-bit bytes.
  Feed(
      "\x1b*0\x1bNqq\x1b+<\x1bO\x44"
      "D\x8e"
      "a"
      "a\x8f\x64"
      "d");
  EXPECT_EQ(Row(1),
            "\xc4q\x8e"
            "D\xb1"
            "a\x84"
            "d");
}

TEST_F(Charsets, SingleShiftStaysPendingOverTheRightHalf) {
  // C4 prints from the right half as 8E without using up the shift, so the q after it still comes
  // from G2.
  Feed(
      "\x1b"
      "c\x1b*0\x1bN\xc4q");
  EXPECT_EQ(Row(1), "\x8e\xc4");
}

TEST_F(Charsets, RightHalfBeforeAndAfterReset) {
  Feed("\xe1\xc4\xa0\xa1");  // GR is G1 = SpeGra until the first reset
  EXPECT_EQ(Row(1), std::string("\xb1"
                                "D !"));
  Feed(
      "\x1b"
      "c\xc4\xe4\xdf\xd7");  // then Suppl
  EXPECT_EQ(Row(1), "\x8e\x84\xe1O");
}

TEST_F(Charsets, LockingShiftsOfTheRightHalf) {
  // ESC }, ESC | and ESC ~ put G2, G3 and G1 in the right half. There F1 is looked up as 71h, and
  // E4 as 64h in two different sets.
  Feed(
      "\x1b"
      "c\x1b*0\x1b+A\x1b}\xf1\x1b|\xe4\x1b~\xe4");
  EXPECT_EQ(Row(1),
            "\xc4"
            "d\x84");  // G2 line drawing, G3 the base set, G1 Suppl
  Feed("\x1b*<\x1bn\x44\x1bo\x7b\x0f{");
  EXPECT_EQ(Row(1),
            "\xc4"
            "d\x84\x8e\x84\x84");
}

TEST_F(Charsets, DesignationIntoAnInvokedSlotShowsAtOnce) {
  // G1 is already invoked when it is redesignated, so q changes to C4 without a second 0Eh.
  Feed("\x1b)B\x0e{\x1b)0q");
  EXPECT_EQ(Row(1), "\x84\xc4");
}

TEST_F(Charsets, TablesHoldTheDocumentedGlyphs) {
  const auto& spe = charTables[kTableSpeGra];
  const uint8_t lines[32] = {0x04, 0xB1, 0x20, 0x20, 0x20, 0x20, 0xF8, 0xF1, 0x20, 0x20, 0xD9,
                             0xBF, 0xDA, 0xC0, 0xC5, 0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xC3, 0xB4,
                             0xC1, 0xC2, 0xB3, 0xF3, 0xF2, 0xE3, 0x23, 0x9C, 0xFA, 0x20};
  for (int i = 0; i < 32; ++i) EXPECT_EQ(spe[0x60 + i], lines[i]) << i;
  for (int i = 0x20; i < 0x5F; ++i) EXPECT_EQ(spe[i], i);
  EXPECT_EQ(spe[0x5F], 0x20);
  const auto& suppl = charTables[kTableSuppl];
  struct {
    int code;
    uint8_t glyph;
  } some[] = {{0x21, 0xAD}, {0x23, 0x9C}, {0x28, 0x0F}, {0x3F, 0xA8}, {0x44, 0x8E},
              {0x45, 0x8F}, {0x56, 0x99}, {0x58, 0xED}, {0x5F, 0xE1}, {0x64, 0x84},
              {0x76, 0x94}, {0x7D, 0x98}, {0x7E, 0x20}, {0x4C, 0x8D}};
  for (auto s : some) EXPECT_EQ(suppl[s.code], s.glyph) << std::hex << s.code;
  for (int i = 0x20; i < 0x80; ++i) EXPECT_EQ(charTables[kTableUsAscii][i], i);
}
