// Length-prefixed byte strings, as every name, message and file name of the program is kept.
// PStr<N> is byte-compatible with a Pascal string[N]: one length byte, then N bytes.
// ShortStr is PStr<255>. Positions count from 1. Bytes are CP437.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

template <int N>
struct PStr {
  static_assert(N >= 1 && N <= 255);
  uint8_t len = 0;
  uint8_t ch[N] = {};

  PStr() = default;
  PStr(const char* s) { Assign(std::string_view(s)); }
  PStr(std::string_view s) { Assign(s); }
  template <int M>
  PStr(const PStr<M>& o) {
    Assign(o.view());
  }

  static constexpr int capacity = N;
  // A length byte read from outside may exceed N; size() never does.
  int size() const { return len > N ? N : len; }
  bool empty() const { return len == 0; }
  void clear() { len = 0; }
  uint8_t& operator[](int pos1) { return ch[pos1 - 1]; }  // 1-based
  uint8_t operator[](int pos1) const { return ch[pos1 - 1]; }
  std::string_view view() const { return {reinterpret_cast<const char*>(ch), size_t(size())}; }
  std::string str() const { return std::string(view()); }
  void Assign(std::string_view s) {
    len = uint8_t(s.size() > size_t(N) ? N : s.size());
    // An empty view may have no data at all, which memcpy must not be given.
    if (len != 0) std::memcpy(ch, s.data(), len);
  }
  // Appends as much of s as fits; returns false when something was cut.
  bool Append(std::string_view s) {
    size_t room = size_t(N) - size_t(size());
    size_t n = s.size() < room ? s.size() : room;
    if (n != 0) std::memcpy(ch + size(), s.data(), n);
    len = uint8_t(size() + n);
    return n == s.size();
  }
  bool Append(char c) { return Append(std::string_view(&c, 1)); }
  template <int M>
  bool operator==(const PStr<M>& o) const {
    return view() == o.view();
  }
  bool operator==(std::string_view s) const { return view() == s; }
};

using ShortStr = PStr<255>;

// The parts one after another (cut at 255 characters).
inline ShortStr Concat(std::initializer_list<std::string_view> parts) {
  ShortStr s;
  for (std::string_view p : parts) s.Append(p);
  return s;
}

// a-z and the Finnish letters ü ä å ö to upper case; other characters unchanged.
inline uint8_t UpCaseFinnish(uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return uint8_t(ch - 32);
  switch (ch) {
    case 0x81: return 0x9A;  // ü
    case 0x84: return 0x8E;  // ä
    case 0x86: return 0x8F;  // å
    case 0x94: return 0x99;  // ö
    default: return ch;
  }
}
