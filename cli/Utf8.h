#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The length of the well-formed UTF-8 sequence that starts at text[pos]
// (1 to 4), or 0 when the bytes there are not one: a stray continuation
// byte, a truncated sequence, an overlong form, a surrogate or a value above
// U+10FFFF. codePoint receives the decoded value.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos, std::uint32_t& codePoint);
