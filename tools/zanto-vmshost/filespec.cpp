/*
 * Turns typed file and directory specifications into a directory path below the top directory plus
 * name, type and version, and writes such paths back as text. Parsing eats the text from the
 * front: TakeDevice removes the device, TakeDirectory removes the brackets and has
 * ResolveDirectory work out the path, and ParseFileSpec splits what remains. The two Take helpers
 * shorten the caller's view only when they succeed, so their order matters. WildMatch expects both
 * sides in upper case, as UpperCase leaves them.
 */
#include "filespec.h"

#include <cctype>

#include "messages.h"

namespace vmshost {

namespace {

// Shared by the whole process and read only when DirectoryText writes a path; parsing accepts both
// kinds of bracket whatever its value.
bool angleBrackets = false;

// Splits off "DEV:"; only the one disk of this host is a device.
bool TakeDevice(std::string_view& text, std::string& error) {
  // The first colon anywhere ends the device, so in A.B:C the text A.B is taken for a device and
  // refused.
  size_t colon = text.find(':');
  if (colon == std::string_view::npos) return true;
  std::string device = UpperCase(text.substr(0, colon));
  if (device != kDeviceName) {
    error = kBadDevice;
    return false;
  }
  text.remove_prefix(colon + 1);
  if (!text.empty() && text.front() == ':') {  // DUA0:: is a node name, not ours
    error = kBadDevice;
    return false;
  }
  return true;
}

// Resolves the text between the brackets against `current`.
bool ResolveDirectory(std::string_view inside, const DirPath& current, DirPath& out,
                      std::string& error) {
  // `out` is written only on success. With the current directory {A, B}, [-.C] gives {A, C}, [.C]
  // gives {A, B, C} and [USER.C] gives {C}.
  std::string text = UpperCase(inside);
  if (text.empty()) {
    out = current;
    return true;
  }
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  DirPath dir;
  size_t i = 0;
  if (parts[0].empty()) {  // [.SUB]: below the current directory
    dir = current;
    i = 1;
    if (parts.size() == 1) {
      error = kDirSyntax;
      return false;
    }
  } else if (parts[0].front() == '-') {  // [-], [--], [-.SUB]: upwards from the current one
    // The index stays at 0 here, unlike in the other two cases, because the first part is itself a
    // climb that the loop must carry out.
    dir = current;
  } else {  // [USER.SUB]: from the top; no other top directory exists here
    if (parts[0] != kTopDirectory) {
      error = std::string(kDirSyntax) + "\r\n" + kDirNotFound;
      return false;
    }
    i = 1;
  }
  bool mayClimb = !parts[0].empty() && parts[0].front() == '-';
  for (; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    // Each hyphen removes one level, so [--] and [-.-] both go up two. The first ordinary name
    // ends the climbing.
    if (mayClimb && !part.empty() && part.find_first_not_of('-') == std::string::npos) {
      for (size_t n = 0; n < part.size(); ++n) {
        if (dir.empty()) {  // above [USER]
          error = kDirSyntax;
          return false;
        }
        dir.pop_back();
      }
      continue;
    }
    mayClimb = false;
    // An empty part, as in [USER.A..B], also counts as only hyphens and is refused here;
    // ValidComponent alone would accept it.
    bool onlyHyphens = part.find_first_not_of('-') == std::string::npos;  // [.SUB.-] climbs nowhere
    if (!ValidComponent(part, false) || onlyHyphens) {
      error = kDirSyntax;
      return false;
    }
    dir.push_back(part);
  }
  // The top directory is not counted, so eight levels below it are allowed.
  if (dir.size() > 8) {  // the depth limit of the volume's structure
    error = kDirSyntax;
    return false;
  }
  out = dir;
  return true;
}

// Takes "[...]" or "<...>" off the front of `text`, if there.
bool TakeDirectory(std::string_view& text, const DirPath& current, bool& found, DirPath& dir,
                   std::string& error) {
  // A true result with `found` false means that no bracket was written, which is no error.
  found = false;
  if (text.empty() || (text.front() != '[' && text.front() != '<')) return true;
  char close = text.front() == '[' ? ']' : '>';
  // Searching for either closing bracket makes a mixed pair such as [.A> fail. For [.A]X.Y the end
  // is 3, the inside is .A and X.Y remains.
  size_t end = text.find_first_of("]>");
  if (end == std::string_view::npos || text[end] != close) {
    error = kDirSyntax;
    return false;
  }
  if (!ResolveDirectory(text.substr(1, end - 1), current, dir, error)) return false;
  found = true;
  text.remove_prefix(end + 1);
  return true;
}

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string out(text);
  // toupper is undefined for negative values, which a plain char above 127 may have, hence the
  // cast.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

void UseAngleBrackets(bool angle) { angleBrackets = angle; }

std::string DirectoryText(const DirPath& dir) {
  std::string out = std::string(kDeviceName) + ":" + (angleBrackets ? "<" : "[") + kTopDirectory;
  for (const std::string& part : dir) out += "." + part;
  return out + (angleBrackets ? ">" : "]");
}

std::string FullName(const DirPath& dir, std::string_view name, std::string_view type,
                     int version) {
  return DirectoryText(dir) + std::string(name) + "." + std::string(type) + ";" +
         std::to_string(version);
}

// Empty text passes, so callers that need a component must test for that themselves. Lower case
// fails, so text has to be upper-cased first.
bool ValidComponent(std::string_view text, bool wildcards) {
  if (text.size() > 39) return false;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (std::isupper(u) || std::isdigit(u) || c == '$' || c == '_' || c == '-') continue;
    if (wildcards && (c == '*' || c == '%')) continue;
    return false;
  }
  return true;
}

bool HasWildcards(std::string_view text) {
  return text.find_first_of("*%") != std::string_view::npos;
}

bool WildMatch(std::string_view pattern, std::string_view text) {
  // Iterative matching with one backtrack point: linear enough for names of 39 characters.
  size_t p = 0, t = 0, starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '%' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // Only the latest star is remembered. It first matches nothing, and each later mismatch lets
      // it take one more character: A*C against ABCC retries from the second, then the third and
      // fourth characters.
      starP = p++;
      starT = t;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Pattern left over after trailing stars means the text was too short, as with A% against A.
  return p == pattern.size();
}

bool ParseFileSpec(std::string_view text, const DirPath& current, bool wildcards, FileSpec& spec,
                   std::string& error) {
  spec = FileSpec{};
  // A specification without brackets keeps this directory, with `hasDirectory` false.
  spec.directory = current;
  if (!TakeDevice(text, error)) return false;
  if (!TakeDirectory(text, current, spec.hasDirectory, spec.directory, error)) return false;
  std::string rest = UpperCase(text);
  if (rest.find_first_of("[]<>:") != std::string::npos || rest.find("..") != std::string::npos) {
    error = kSyntax;
    return false;
  }
  // NAME.TYPE;VERSION; VMS also takes a second "." for the ";".
  size_t semi = rest.find(';');
  // In A.B.3 the second dot is at 3 and stands for the semicolon, giving A.B and version 3. With a
  // real semicolon, a second dot stays in the type and fails ValidComponent.
  size_t dot = rest.find('.');
  if (semi == std::string::npos && dot != std::string::npos) {
    size_t second = rest.find('.', dot + 1);
    if (second != std::string::npos) semi = second;
  }
  std::string nameType = rest.substr(0, semi);
  std::string version = semi == std::string::npos ? std::string() : rest.substr(semi + 1);
  // Searched again because the first dot of `rest` may lie behind the semicolon, as in A;1.2.
  dot = nameType.find('.');
  spec.name = nameType.substr(0, dot);
  spec.hasName = !spec.name.empty();
  if (dot != std::string::npos) {
    spec.type = nameType.substr(dot + 1);
    // "NAME." counts as having a type, an empty one, so FillDefaults leaves it alone, while plain
    // "NAME" gets the default.
    spec.hasType = true;
  }
  if (!ValidComponent(spec.name, wildcards) || !ValidComponent(spec.type, wildcards)) {
    error = HasWildcards(nameType) && !wildcards ? kWildNotAllowed : kSyntax;
    return false;
  }
  if (semi != std::string::npos) {
    if (version.empty()) {
      spec.versionKind = VersionKind::Unspecified;
    } else if (version == "*") {
      if (!wildcards) {
        error = kWildNotAllowed;
        return false;
      }
      spec.versionKind = VersionKind::All;
    } else {
      bool negative = version.front() == '-';
      std::string digits = negative ? version.substr(1) : version;
      // At most five digits reach stoi, so it cannot overflow; the range check below then refuses
      // 32768 to 99999.
      if (digits.empty() || digits.size() > 5 ||
          digits.find_first_not_of("0123456789") != std::string::npos) {
        error = kSyntax;
        return false;
      }
      int number = std::stoi(digits);
      if (number > 32767) {
        error = kSyntax;
        return false;
      }
      // ;0 is stored as Relative 0 and ;-2 as Relative -2, while ;2 is Exact 2.
      if (negative || number == 0) {
        spec.versionKind = VersionKind::Relative;
        spec.version = -number;
      } else {
        spec.versionKind = VersionKind::Exact;
        spec.version = number;
      }
    }
  }
  return true;
}

void FillDefaults(FileSpec& spec, std::string_view name, std::string_view type) {
  // The flags stay as parsed, so a caller can still tell a typed name from a default.
  if (!spec.hasName) spec.name = name;
  if (!spec.hasType) spec.type = type;
}

bool ParseDirectorySpec(std::string_view text, const DirPath& current, DirPath& dir,
                        std::string& error) {
  if (!TakeDevice(text, error)) return false;
  bool found = false;
  DirPath resolved = current;
  if (!TakeDirectory(text, current, found, resolved, error)) return false;
  // A device alone, or anything after the closing bracket, is refused.
  if (!found || !text.empty()) {
    error = kDirSyntax;
    return false;
  }
  // Assigned last, so a failure leaves `dir` untouched and a caller may pass the same object as
  // `current` and `dir`.
  dir = resolved;
  return true;
}

}  // namespace vmshost
