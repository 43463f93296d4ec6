#include "core/conversion.h"

#include <string_view>

#include "core/saved_state.h"

ConversionTable conversionTable = TransferTable(ShortStr(), ShortStr());  // none

namespace {

using namespace std::string_view_literals;

// Mode "4", IBM <--> Digital: code page 437 beside DEC Multinational, PC byte first.
constexpr uint8_t kIbmDigital[][2] = {
    {0x80, 0xC7}, {0x81, 0xFC}, {0x82, 0xE9}, {0x83, 0xE2}, {0x84, 0xE4}, {0x85, 0xE0},
    {0x86, 0xE5}, {0x87, 0xE7}, {0x88, 0xEA}, {0x89, 0xEB}, {0x8A, 0xE8}, {0x8B, 0xEF},
    {0x8C, 0xEE}, {0x8D, 0xEC}, {0x8E, 0xC4}, {0x8F, 0xC5}, {0x90, 0xC9}, {0x91, 0xE6},
    {0x92, 0xC6}, {0x93, 0xF4}, {0x94, 0xF6}, {0x95, 0xF2}, {0x96, 0xFB}, {0x97, 0xF9},
    {0x98, 0xFD}, {0x99, 0xD6}, {0x9A, 0xDC}, {0x9B, 0xA2}, {0x9C, 0xA3}, {0x9D, 0xA5},
    {0xA0, 0xE1}, {0xA1, 0xED}, {0xA2, 0xF3}, {0xA3, 0xFA}, {0xA4, 0xF1}, {0xA5, 0xD1},
    {0xA6, 0xAA}, {0xA7, 0xBA}, {0xA8, 0xBF}, {0xAB, 0xBD}, {0xAC, 0xBC}, {0xAD, 0xA1},
    {0xAE, 0xAB}, {0xAF, 0xBB}, {0x9F, 0xA7}, {0xE1, 0xDF}, {0xED, 0xF8}, {0xF9, 0xB7},
    {0xFD, 0xB2}, {0xF1, 0xB1}, {0xFA, 0xB0}, {0x1A, 0x20},
};
static_assert(sizeof(kIbmDigital) / sizeof(kIbmDigital[0]) == 52);

// The Finnish letters and the end-of-file mark of PC text files.
constexpr std::string_view kFinnishPc = "\x8E\x99\x8F\x84\x94\x86\x1A"sv;

}  // namespace

ConversionTable TransferTable(const ShortStr& from, const ShortStr& to) {
  ConversionTable table;
  for (int i = 0; i < 256; ++i) table.map[i] = uint8_t(i);
  // Downwards, so that the first occurrence of a repeated character wins.
  for (int i = from.size(); i >= 1; --i) table.map[from[i]] = i <= to.size() ? to[i] : from[i];
  table.map[0x20] = 0x20;
  return table;
}

void BuildTransferTable(const ShortStr& from, const ShortStr& to) {
  conversionTable = TransferTable(from, to);
}

bool BuiltInPair(char mode, ShortStr& pc, ShortStr& host) {
  switch (mode) {
    case '1':
      pc = " ";
      host = " ";
      return true;
    case '2':
      pc = kFinnishPc;
      host = "AOAaoa ";
      return true;
    case '3':
      pc = kFinnishPc;
      host = "[\\]{|} ";
      return true;
    case '4':
      pc.clear();
      host.clear();
      for (const auto& p : kIbmDigital) {
        pc.Append(char(p[0]));
        host.Append(char(p[1]));
      }
      return true;
    default: return false;
  }
}

void SelectBuiltInPair(char mode) {
  BuiltInPair(mode, savedState.pairPc, savedState.pairHost);
  BuildTransferTable(savedState.pairPc, savedState.pairHost);
}
