// The readable source of KBD.ZNT (data/kbd.txt) and the image made of it: a header of four
// paragraph numbers, the help page's records, the key words, their sequence offsets and
// the sequences. mkkbd runs it at build time; tests make images with it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Builds the image from the source (UTF-8; texts become CP437). false: error says which
// line is wrong and why.
bool BuildKeyboardImage(std::string_view source, std::vector<uint8_t>& image, std::string& error);
