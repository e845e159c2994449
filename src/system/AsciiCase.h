#pragma once

#include <string_view>

// Equal but for the case of ASCII letters, as registry names and MAC texts
// are compared; every other byte matches only itself (texts are single-byte).
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);
