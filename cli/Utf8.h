#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The length of the well-formed UTF-8 sequence that starts at text[pos]
// (1 to 4), or 0 when the bytes there are not one: a stray continuation
// byte, a truncated sequence, an overlong form, a surrogate or a value above
// U+10FFFF. codePoint receives the decoded value.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos, std::uint32_t& codePoint);

// Appends the UTF-8 form of a code point (at most U+10FFFF, no surrogate).
void AppendUtf8(std::string& out, std::uint32_t codePoint);

// Where the first byte that is not part of well-formed UTF-8 is, or npos.
std::size_t FirstInvalidUtf8(std::string_view text);

// UTF-16 bytes (little- or big-endian, without a byte order mark) as UTF-8.
// False for an odd number of bytes or a surrogate without its pair; badOffset
// then says at which byte of bytes.
bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& out, std::size_t& badOffset);
