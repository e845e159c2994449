/*
 * Converts between bytes and text of hexadecimal pairs; blanks separate the pairs on the way in
 * and on the way out.
 */
#include "support/HexBytes.h"

#include <cstdio>
#include <sstream>

Bytes FromHex(const std::string& text) {
    Bytes bytes;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    return bytes;
}

std::string ToHex(const Bytes& bytes) {
    std::string text;
    char pair[4];
    for (std::uint8_t b : bytes) {
        // The blank goes before each pair but the first, so the bytes 0 and 17 give "00 11" with
        // none at the end.
        std::snprintf(pair, sizeof pair, text.empty() ? "%02x" : " %02x", b);
        text += pair;
    }
    return text;
}
