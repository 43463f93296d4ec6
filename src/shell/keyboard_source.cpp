/*
 * Turns the readable key table into the binary keyboard image in two steps. First the source is
 * cut into lines and tokens and checked, while help records, key words and sequences collect in
 * separate vectors; the first bad line ends the work with a message. Then the parts are laid out
 * behind a 16-byte header, padded to multiples of 16 so that the header can name them by paragraph
 * number. A zero word ends the key list and each sequence, which is why the parsers refuse zero as
 * a key or a sequence word.
 */
#include "shell/keyboard_source.h"

#include <cstdlib>
#include <map>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace {

// clang-format off
const std::map<std::string, uint16_t, std::less<>> kKeyNames = {
    {"Up", kKeyUp},       {"Down", kKeyDown},     {"Left", kKeyLeft},   {"Right", kKeyRight},
    {"Home", kKeyHome},   {"End", kKeyEnd},       {"PgUp", kKeyPgUp},   {"PgDn", kKeyPgDn},
    {"Ins", kKeyIns},     {"Del", kKeyDel},       {"Backspace", kKeyBackspace},
    {"Enter", kKeyEnter}, {"Tab", kKeyTab},       {"Esc", kKeyEsc},
    {"F1", KeyF(1)},      {"F2", KeyF(2)},        {"F3", KeyF(3)},      {"F4", KeyF(4)},
    {"F5", KeyF(5)},      {"F6", KeyF(6)},        {"F7", KeyF(7)},      {"F8", KeyF(8)},
    {"F9", KeyF(9)},      {"F10", KeyF(10)},      {"F11", 0x8500},      {"F12", 0x8600},
    {"Ctrl-Left", kKeyCtrlLeft},   {"Ctrl-Right", kKeyCtrlRight}, {"Ctrl-Home", kKeyCtrlHome},
    {"Ctrl-End", kKeyCtrlEnd},     {"Ctrl-PgUp", kKeyCtrlPgUp},   {"Ctrl-PgDn", kKeyCtrlPgDn},
};
// clang-format on
const std::map<std::string, uint8_t, std::less<>> kByteNames = {
    {"NUL", 0x00}, {"BS", 0x08},  {"TAB", 0x09}, {"LF", 0x0A},
    {"CR", 0x0D},  {"ESC", 0x1B}, {"DEL", 0x7F},
};

// quoted keeps a text apart from a bare word with the same letters: "-" in quotes sends a hyphen,
// a bare - swallows the key.
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits a line at blanks; "..." is one token (\" and \\ inside); # begins a comment.
bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string& why) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    // Counting the carriage return as a blank lets lines ending in CR LF through.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // Seen only where a token would begin; a # inside a bare word or a quoted text belongs to it.
    if (c == '#') break;
    Token t;
    if (c == '"') {
      t.quoted = true;
      ++i;
      for (;;) {
        if (i >= line.size()) {
          why = "a text without its closing \"";
          return false;
        }
        if (line[i] == '"') {
          ++i;
          break;
        }
        // The backslash is dropped and the character after it taken as it is, so an escaped quote
        // does not end the text.
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        t.text += line[i++];
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        t.text += line[i++];
    }
    tokens.push_back(std::move(t));
  }
  return true;
}

// Up to four hexadecimal digits.
bool HexDigits(std::string_view s, unsigned long& value) {
  // Four digits at most keep the value within 16 bits, so the callers' casts to uint16_t lose
  // nothing.
  if (s.empty() || s.size() > 4) return false;
  value = 0;
  for (char c : s) {
    int d = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    if (d < 0) return false;
    value = value * 16 + unsigned(d);
  }
  return true;
}

// "1C0Dh" or "0x1C0D".
bool HexNumber(std::string_view s, unsigned long& value) {
  // One of the two marks is required, so a plain "12" is no number here. "1C0Dh" loses its h and
  // builds up as 1, 28, 448, 7181.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
    s.remove_prefix(2);
  else if (s.size() > 1 && (s.back() == 'h' || s.back() == 'H'))
    s.remove_suffix(1);
  else
    return false;
  return HexDigits(s, value);
}

bool Decimal(std::string_view s, long& value) {
  // The limit of five digits keeps the value at 99999 or less; a sign is refused like any other
  // non-digit.
  if (s.empty() || s.size() > 5) return false;
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// The text in CP437; false when a character of it has no CP437 form.
bool Cp437Text(const std::string& utf8, std::string& cp437) {
  cp437 = Utf8ToCp437(utf8);
  // Converting back shows a loss: a character that CP437 lacks does not return as itself.
  return Cp437ToUtf8(cp437) == utf8;
}

// Low byte first: 1C0Dh is stored as 0D 1C.
void Put16(std::vector<uint8_t>& v, uint16_t w) {
  v.push_back(uint8_t(w));
  v.push_back(uint8_t(w >> 8));
}

void PadToParagraph(std::vector<uint8_t>& v) {
  while (v.size() % 16) v.push_back(0);
}

bool KeyWord(const Token& t, uint16_t& key) {
  if (t.quoted) return false;
  // Names are matched exactly, upper and lower case included, before the char: and hexadecimal
  // forms are tried.
  if (auto it = kKeyNames.find(t.text); it != kKeyNames.end()) {
    key = it->second;
    return true;
  }
  if (t.text.rfind("char:", 0) == 0) {
    std::string c = Utf8ToCp437(t.text.substr(5));
    if (c.size() != 1) return false;
    // A character key has FFh in the high byte: char:A becomes FF41h.
    key = uint16_t(0xFF00 | uint8_t(c[0]));
    return true;
  }
  unsigned long v;
  // Zero is refused because a zero word closes the key list in the image.
  if (HexNumber(t.text, v) && v != 0) {
    key = uint16_t(v);
    return true;
  }
  return false;
}

// Appends the words for the tokens after the key, tokens[0]. A lone bare - appends none, so the
// sequence consists of its closing zero alone.
bool SequenceWords(const std::vector<Token>& tokens, std::vector<uint16_t>& words,
                   std::string& why) {
  if (tokens.size() == 2 && !tokens[1].quoted && tokens[1].text == "-") return true;
  if (tokens.size() < 2) {
    why = "a key without a sequence (\"-\" swallows a key)";
    return false;
  }
  for (size_t i = 1; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    unsigned long v;
    if (t.quoted) {
      std::string bytes;
      if (!Cp437Text(t.text, bytes)) {
        why = "a text with characters CP437 lacks";
        return false;
      }
      // Read as unsigned, so that characters from 80h up become words 0080h to 00FFh and not
      // sign-extended ones.
      for (unsigned char b : bytes) {
        if (b == 0) {
          why = "NUL inside a text";
          return false;
        }
        words.push_back(b);
      }
    } else if (auto it = kByteNames.find(t.text); it != kByteNames.end()) {
      if (it->second == 0) {
        why = "NUL would end the sequence";
        return false;
      }
      words.push_back(it->second);
    } else if (t.text.rfind("key:", 0) == 0 &&
               (HexDigits(t.text.substr(4), v) || HexNumber(t.text.substr(4), v)) &&
               (v & 0xFF) == 0 && v) {
      // A key word must have a low byte of zero and a high byte that is not, which keeps it
      // distinct from the byte words 1 to FFh. The digits need no mark here: key:8500 and
      // key:8500h are the same.
      words.push_back(uint16_t(v));
    } else if (HexNumber(t.text, v) && v > 0 && v < 0x100) {
      words.push_back(uint16_t(v));
    } else {
      why = "\"" + t.text + "\" is no byte, text or key:WORD";
      return false;
    }
  }
  return true;
}

}  // namespace

// Parsing errors return before image is touched; the size error comes after it has been filled, so
// its contents count only when the result is true.
bool BuildKeyboardImage(std::string_view source, std::vector<uint8_t>& image, std::string& error) {
  std::vector<uint8_t> help;
  std::vector<uint16_t> keys;
  std::vector<std::vector<uint16_t>> sequences;
  enum { kNone, kHelp, kKeys } section = kNone;
  int lineNumber = 0;
  size_t pos = 0;
  while (pos <= source.size()) {
    size_t end = source.find('\n', pos);
    if (end == std::string_view::npos) end = source.size();
    std::string_view line = source.substr(pos, end - pos);
    // Steps over the newline. After a last line without one, pos ends up past source.size() and
    // the loop stops.
    pos = end + 1;
    ++lineNumber;
    std::vector<Token> tokens;
    std::string why;
    auto fail = [&](const std::string& reason) {
      error = "line " + std::to_string(lineNumber) + ": " + reason;
      return false;
    };
    if (!Tokenize(line, tokens, why)) return fail(why);
    if (tokens.empty()) continue;
    // A section may come again later in the source; its lines are added to those already
    // collected.
    if (!tokens[0].quoted && tokens[0].text == "[help]") {
      section = kHelp;
      continue;
    }
    if (!tokens[0].quoted && tokens[0].text == "[keys]") {
      section = kKeys;
      continue;
    }
    if (section == kHelp) {
      long v[4];
      if (tokens.size() != 5 || !tokens[4].quoted)
        return fail("expected COLUMN ROW RENDITION LEAVE \"TEXT\"");
      for (int i = 0; i < 4; ++i)
        if (tokens[size_t(i)].quoted || !Decimal(tokens[size_t(i)].text, v[i]))
          return fail("expected a number");
      if (v[0] > 80 || v[1] > 25 || v[2] > 15 || v[3] > 1) return fail("a value out of range");
      std::string text;
      if (!Cp437Text(tokens[4].text, text)) return fail("a text with characters CP437 lacks");
      // Counted after conversion, when a character is one byte; the length has to fit the single
      // byte written below.
      if (text.empty() || text.size() > 255) return fail("a text must have 1 to 255 characters");
      // A record is four words, a length byte and the text, so "Ok" takes 8 + 1 + 2 = 11 bytes.
      for (int i = 0; i < 4; ++i) Put16(help, uint16_t(v[i]));
      help.push_back(uint8_t(text.size()));
      help.insert(help.end(), text.begin(), text.end());
    } else if (section == kKeys) {
      uint16_t key;
      if (!KeyWord(tokens[0], key)) return fail("\"" + tokens[0].text + "\" is no key");
      std::vector<uint16_t> words;
      if (!SequenceWords(tokens, words, why)) return fail(why);
      // keys and sequences grow together: the same index in both belongs to one source line.
      keys.push_back(key);
      sequences.push_back(std::move(words));
    } else {
      return fail("outside [help] and [keys]");
    }
  }

  image.assign(16, 0);  // the header, filled in below
  const size_t helpStart = image.size();
  image.insert(image.end(), help.begin(), help.end());
  image.insert(image.end(), 9, 0);  // the record of length 0 ends the page
  PadToParagraph(image);
  const size_t keysStart = image.size();
  for (uint16_t k : keys) Put16(image, k);
  Put16(image, 0);
  PadToParagraph(image);
  const size_t offsetsStart = image.size();
  // Counts the word slots of the whole padded key section, not just the keys. Three keys and the
  // closing zero take 8 bytes, padded to 16, so count is 8.
  const size_t count = (offsetsStart - keysStart) / 2;
  std::vector<uint8_t> data;
  std::vector<uint16_t> offsets(count, 0);
  for (size_t i = 0; i < sequences.size(); ++i) {
    // Offsets are in bytes from the start of the sequence section. If the first sequence has two
    // words, it takes 6 bytes with its zero, and the second starts at 6.
    offsets[i] = uint16_t(data.size());
    for (uint16_t w : sequences[i]) Put16(data, w);
    Put16(data, 0);
  }
  // The closing zero word and the padding point at an empty sequence of their own.
  for (size_t i = sequences.size(); i < count; ++i) offsets[i] = uint16_t(data.size());
  Put16(data, 0);
  for (uint16_t o : offsets) Put16(image, o);
  PadToParagraph(image);
  const size_t sequencesStart = image.size();
  image.insert(image.end(), data.begin(), data.end());
  PadToParagraph(image);
  // Tested after the layout, because an offset of 64 KB or more would already have wrapped in its
  // 16-bit cast. LoadFileToMemory also takes no file of 65,536 bytes or more.
  if (image.size() >= 65536 || data.size() > 65535) {
    error = "the image would be larger than 64 KB";
    return false;
  }
  // The divisions by 16 are exact, since each section was padded before the next began. The help
  // page starts at 16, so the first header word is 1; a start of 1230h is stored as 23 01.
  size_t starts[4] = {helpStart, keysStart, offsetsStart, sequencesStart};
  for (int i = 0; i < 4; ++i) {
    image[size_t(2 * i)] = uint8_t(starts[i] / 16);
    image[size_t(2 * i + 1)] = uint8_t(starts[i] / 16 >> 8);
  }
  return true;
}
