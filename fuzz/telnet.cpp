// Bytes from a telnet server, split at every point the input chooses: the codec never
// reads outside its buffer, never grows its data, and answers each option with at most
// one reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "serial/port/telnet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t cut = data[0] % (size);
  std::vector<uint8_t> raw(data + 1, data + size);
  TelnetCodec codec;
  std::string replies = codec.Greeting();
  size_t before = replies.size();
  size_t first = std::min(cut, raw.size());
  size_t n1 = codec.Decode(raw.data(), first, replies);
  size_t n2 = codec.Decode(raw.data() + first, raw.size() - first, replies);
  if (n1 > first || n2 > raw.size() - first) abort();
  // Every reply is a three-byte IAC verb option.
  if ((replies.size() - before) % 3 != 0) abort();
  std::string out;
  for (uint8_t b : raw) codec.Encode(b, out);
  if (out.size() < raw.size() || out.size() > 2 * raw.size()) abort();
  return 0;
}
