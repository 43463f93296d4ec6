/*
 * Cuts a typed command line into verb, parameters and qualifiers, then matches those qualifiers
 * against the keywords a command accepts. ParseCommandLine upper-cases the text once and walks it
 * with one position that ReadWord moves forward. Names stay abbreviated until CheckQualifiers and
 * FindQualifier compare them through Abbreviates, so the definitions must be in upper case too.
 */
#include "dcl_parse.h"

#include <cctype>

#include "filespec.h"

namespace vmshost {

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

// Reads one word from `pos` up to a separator or "/" outside parentheses.
bool ReadWord(std::string_view line, size_t& pos, std::string& word) {
  // Separators and slashes count only at depth 0, so PROT=(S:R,W) is read as one word.
  int depth = 0;
  size_t start = pos;
  while (pos < line.size()) {
    char c = line[pos];
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) return false;
    if (depth == 0 && (IsSeparator(c) || c == '/')) break;
    ++pos;
  }
  if (depth != 0) return false;
  word.assign(line.substr(start, pos - start));
  return true;
}

Qualifier MakeQualifier(const std::string& text) {
  Qualifier q;
  // Only the first "=" or ":" splits: PROT=(S:R,W) gives the name PROT and, without its
  // parentheses, the value S:R,W.
  size_t eq = text.find_first_of("=:");
  q.name = text.substr(0, eq);
  if (eq != std::string::npos) {
    q.hasValue = true;
    q.value = text.substr(eq + 1);
    if (q.value.size() >= 2 && q.value.front() == '(' && q.value.back() == ')')
      q.value = q.value.substr(1, q.value.size() - 2);
  }
  return q;
}

}  // namespace

bool ParseCommandLine(std::string_view text, CommandLine& command) {
  command = CommandLine{};
  std::string line = UpperCase(text);
  size_t pos = 0;
  auto skipBlanks = [&] {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  };
  skipBlanks();
  if (pos < line.size() && line[pos] == '$') {  // as in command procedures
    ++pos;
    skipBlanks();
  }
  // The verb is made of letters only, so SHO/QUO and DIR* split where DCL splits them.
  size_t start = pos;
  while (pos < line.size() && (std::isalpha(static_cast<unsigned char>(line[pos])) ||
                               line[pos] == '_' || line[pos] == '$'))
    ++pos;
  command.verb = line.substr(start, pos - start);
  // A line such as @LOGIN has no letters to start a verb, so its whole first word is stored and
  // the rest stays unparsed.
  if (command.verb.empty() && pos < line.size() && line[pos] != '/') {
    std::string word;
    if (!ReadWord(line, pos, word)) return false;
    command.verb = word;  // not a verb at all; the caller reports it
    return true;
  }
  while (pos < line.size()) {
    char c = line[pos];
    if (IsSeparator(c)) {
      ++pos;
      continue;
    }
    std::string word;
    if (c == '/') {
      ++pos;
      if (!ReadWord(line, pos, word)) return false;
      Qualifier q = MakeQualifier(word);
      // The length test keeps a bare /NO as a name instead of turning it into an empty negated
      // one.
      if (q.name.size() > 2 && q.name.compare(0, 2, "NO") == 0) {
        q.negated = true;
        q.name = q.name.substr(2);
      }
      command.qualifiers.push_back(q);
      continue;
    }
    if (!ReadWord(line, pos, word)) return false;
    command.params.push_back(word);
  }
  return true;
}

bool Abbreviates(std::string_view word, std::string_view keyword, size_t minLength) {
  // A keyword shorter than `minLength` must be written in full. The empty name left by a lone "/"
  // matches nothing.
  if (word.empty() || word.size() < std::min(minLength, keyword.size()) ||
      word.size() > keyword.size())
    return false;
  return keyword.substr(0, word.size()) == word;
}

bool CheckQualifiers(const CommandLine& command, const std::vector<QualifierDef>& defs,
                     std::string& bad) {
  for (const Qualifier& q : command.qualifiers) {
    bool known = false;
    for (const QualifierDef& def : defs) {
      if (Abbreviates(q.name, def.name, def.minLength)) known = true;
    }
    if (!known) {
      bad = (q.negated ? "NO" : "") + q.name;
      return false;
    }
  }
  return true;
}

// The pointer leads into `command.qualifiers` and is good only while that vector is unchanged. A
// negated qualifier is found too, so callers have to look at `negated`.
const Qualifier* FindQualifier(const CommandLine& command, const QualifierDef& def) {
  const Qualifier* found = nullptr;
  for (const Qualifier& q : command.qualifiers)
    if (Abbreviates(q.name, def.name, def.minLength)) found = &q;  // the last one written wins
  return found;
}

}  // namespace vmshost
