// Help pages: lines of text at their places, drawn over whatever the caller left on the
// screen (callers clear it first when they want a clean page). Each page lives beside the
// key table it describes, and the two are checked against each other when they are built.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/keys.h"

struct HelpLine {
  uint8_t x, y;
  const char* text;
};

// The first line is the heading and the last the closing line, both bright; the cursor is
// left after the closing line when asked.
void DrawHelpPage(std::span<const HelpLine> page, bool leaveCursorAtEnd = false);

// A set of the letters 'A'..'Z', a bit each: the ALT commands of a key table or a page.
using AltLetters = uint32_t;

constexpr AltLetters AltLetterBit(char letter) {
  return letter >= 'A' && letter <= 'Z' ? AltLetters(1) << (letter - 'A') : 0;
}

constexpr AltLetters AltLettersIn(std::string_view letters) {
  AltLetters set = 0;
  for (char letter : letters) set |= AltLetterBit(letter);
  return set;
}

// Every "ALT-" letter the page names.
constexpr AltLetters AltLettersOnPage(std::span<const HelpLine> page) {
  AltLetters set = 0;
  for (const HelpLine& line : page) {
    std::string_view text = line.text;
    for (size_t at = text.find("ALT-"); at != std::string_view::npos;
         at = text.find("ALT-", at + 4))
      if (at + 4 < text.size()) set |= AltLetterBit(text[at + 4]);
  }
  return set;
}

// The ALT letters among the keys of a table whose rows have a key word.
template <class Row, size_t N>
constexpr AltLetters AltLettersOfTable(const Row (&table)[N]) {
  AltLetters set = 0;
  for (const Row& row : table) set |= AltLetterBit(AltLetterOf(row.key));
  return set;
}
