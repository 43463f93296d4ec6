// Code page 437, the PC's character set, to and from Unicode. Every text of the program is
// CP437; only the frontends convert.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The glyph of a CP437 byte as the PC's screen shows it (00h as a blank, 01h as a smiling
// face, C4h as a box-drawing line ...).
char32_t Cp437ToUnicode(uint8_t ch);
// The CP437 byte that shows a Unicode character; -1 when CP437 has none.
int UnicodeToCp437(char32_t u);
// The ASCII character that stands for a glyph on a terminal that has nothing nearer (ä as a,
// a corner of a box as +).
char AsciiLookalike(uint8_t ch);
// A CP437 text as UTF-8 (each byte by its glyph; control bytes too).
std::string Cp437ToUtf8(std::string_view cp437);
// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t u);
// A UTF-8 text (a command-line argument, an environment value) as CP437; characters that
// CP437 lacks, and bytes that are not UTF-8, are dropped.
std::string Utf8ToCp437(std::string_view utf8);
