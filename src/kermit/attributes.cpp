/*
 * Builds and reads the data of a Kermit attribute packet, a run of fields that each hold a tag, an
 * encoded length and a value. For sending, the type, an optional date and two forms of the size
 * are appended in turn. For receiving, a loop steps from field to field by the lengths, and the
 * helpers turn a malformed number or date into -1, the same value as one not announced.
 */
#include "kermit/attributes.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace {

void AppendAttribute(char tag, const std::string& value, KermitData& data) {
  data.Append(tag);
  // The length is a single printable character, so a value must stay within 94 bytes; those built
  // here are far shorter.
  data.Append(char(KermitToChar(int(value.size()))));
  data.Append(value);
}

bool Digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Digits as a number; -1 when they are none, or too many to mean a file's size.
int64_t Number(std::string_view s) {
  // Fifteen digits keep both this sum and the later multiplication by 1024 within int64_t.
  if (!Digits(s) || s.size() > 15) return -1;
  int64_t n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

// "[yy]yymmdd[ hh:mm[:ss]]" as local time; -1 when it is not a date.
int64_t DateValue(std::string_view s) {
  const size_t space = s.find(' ');
  std::string_view date = s.substr(0, space);
  std::string_view time =
      space == std::string_view::npos ? std::string_view() : s.substr(space + 1);
  if (!Digits(date) || (date.size() != 6 && date.size() != 8)) return -1;
  std::tm tm{};
  int year = int(Number(date.substr(0, date.size() - 4)));
  // Two-digit years turn at 70: 69 becomes 2069, 70 becomes 1970.
  if (date.size() == 6) year += year < 70 ? 2000 : 1900;
  tm.tm_year = year - 1900;
  tm.tm_mon = int(Number(date.substr(date.size() - 4, 2))) - 1;
  tm.tm_mday = int(Number(date.substr(date.size() - 2, 2)));
  if (!time.empty()) {
    if (time.size() != 5 && time.size() != 8) return -1;
    if (!Digits(time.substr(0, 2)) || time[2] != ':' || !Digits(time.substr(3, 2))) return -1;
    tm.tm_hour = int(Number(time.substr(0, 2)));
    tm.tm_min = int(Number(time.substr(3, 2)));
    if (time.size() == 8) {
      if (time[5] != ':' || !Digits(time.substr(6, 2))) return -1;
      tm.tm_sec = int(Number(time.substr(6, 2)));
    }
  }
  if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 ||
      tm.tm_min > 59 || tm.tm_sec > 59)
    return -1;
  // -1 lets mktime work out whether summer time applied on that date.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  return t == std::time_t(-1) ? -1 : int64_t(t);
}

}  // namespace

void MakeAttributes(uint64_t size, int64_t unixTime, bool text, KermitData& data) {
  data.clear();
  AppendAttribute('"', text ? "A" : "B8", data);
  if (unixTime >= 0) {
    const std::time_t t = std::time_t(unixTime);
    std::tm tm{};
    localtime_r(&t, &tm);
    char date[64];  // room for any year the calendar can give
    std::snprintf(date, sizeof date, "%04d%02d%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    AppendAttribute('#', date, data);
  }
  // Adding 1023 rounds up: 1025 bytes are announced as 2, an empty file as 0.
  AppendAttribute('!', std::to_string((size + 1023) / 1024), data);
  AppendAttribute('1', std::to_string(size), data);
}

void ParseAttributes(const KermitData& data, FileAttributes& attributes) {
  attributes = FileAttributes();
  int64_t kilobytes = -1;
  const std::string_view v = data.view();
  size_t i = 0;
  while (i + 2 <= v.size()) {
    const char tag = v[i];
    const int length = KermitUnChar(uint8_t(v[i + 1]));
    // A length reaching past the data ends the loop; fields read before it keep their values.
    if (length < 0 || i + 2 + size_t(length) > v.size()) break;
    const std::string_view value = v.substr(i + 2, size_t(length));
    if (tag == '1') attributes.size = Number(value);
    if (tag == '!') kilobytes = Number(value);
    if (tag == '#') attributes.unixTime = DateValue(value);
    i += 2 + size_t(length);
  }
  // Done after the loop, so an exact size wins in whichever order the tags came; 3 K alone gives
  // 3072.
  if (attributes.size < 0 && kilobytes >= 0) attributes.size = kilobytes * 1024;
}
