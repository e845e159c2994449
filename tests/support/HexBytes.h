#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Bytes from hexadecimal pairs separated by blanks: "00 11 40".
Bytes FromHex(const std::string& text);
// Bytes as lower-case hexadecimal pairs separated by blanks.
std::string ToHex(const Bytes& bytes);
