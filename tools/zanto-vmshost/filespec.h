// File specifications as DCL reads them: DUA0:[USER.SUB]NAME.TYPE;N, with "<" ">" as
// brackets too. Every specification is resolved to a place below [USER]; nothing
// written on the line can name a place above it or outside the volume.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vmshost {

inline constexpr const char* kDeviceName = "DUA0";
inline constexpr const char* kTopDirectory = "USER";

// Directory components below [USER], upper case: {} is [USER], {"SUB"} is [USER.SUB].
using DirPath = std::vector<std::string>;

enum class VersionKind { Unspecified, All, Exact, Relative };

struct FileSpec {
  bool hasDirectory = false;
  DirPath directory;
  std::string name;  // upper case; may hold * and % when wildcards were allowed
  std::string type;
  bool hasName = false;
  bool hasType = false;  // a "." was written
  VersionKind versionKind = VersionKind::Unspecified;
  int version = 0;  // Exact: the number; Relative: 0 newest, -1 the one before ...
};

// DCL reads names and keywords in upper case.
std::string UpperCase(std::string_view text);

// "DUA0:[USER.SUB]" for the directory, or "DUA0:<USER.SUB>" once angle brackets are
// chosen: some systems write directories so, and the terminal program follows them.
std::string DirectoryText(const DirPath& dir);
void UseAngleBrackets(bool angle);

// "DUA0:[USER.SUB]NAME.TYPE;N".
std::string FullName(const DirPath& dir, std::string_view name, std::string_view type, int version);

// A name or type component: letters, digits, "$", "_" and "-", at most 39 of them;
// with wildcards also "*" and "%".
bool ValidComponent(std::string_view text, bool wildcards);

// "*" matches any run, "%" one character; both sides upper case.
bool WildMatch(std::string_view pattern, std::string_view text);
bool HasWildcards(std::string_view text);

// Parses a specification relative to `current`. On failure returns false and sets
// `error` to the message line(s) to print.
bool ParseFileSpec(std::string_view text, const DirPath& current, bool wildcards, FileSpec& spec,
                   std::string& error);

// The command's defaults for what the file specification left out.
void FillDefaults(FileSpec& spec, std::string_view name, std::string_view type);

// Parses what SET DEFAULT takes: an optional device and a directory in brackets.
bool ParseDirectorySpec(std::string_view text, const DirPath& current, DirPath& dir,
                        std::string& error);

}  // namespace vmshost
