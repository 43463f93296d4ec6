// A Kermit packet as a partner builds it: MARK, LEN, SEQ, TYPE, the data as given (already
// encoded), the 6-bit checksum, CR.
#pragma once
#include <cstdint>
#include <string>

#include "kermit/packet.h"

inline std::string Packet(char type, int seq, const std::string& data) {
  std::string body;
  body += char(data.size() + 35);
  body += char(seq + 32);
  body += type;
  body += data;
  uint16_t sum = 0;
  for (unsigned char c : body) sum = uint16_t(sum + c);
  return "\x01" + body + char(KermitCheck(sum) + 32) + "\r";
}
