#pragma once

#ifndef _WIN32
#error "Windows-only header"
#endif

#include <string>
#include <string_view>

// Conversions between the program's texts, UTF-8 as on every other system,
// and the UTF-16 of the Windows API's wide functions. Text that is not valid
// in its encoding is carried over with U+FFFD in place of each bad sequence,
// never cut short.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
