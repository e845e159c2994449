#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/Translatable.h"

// The command line's texts in the user's language. Messages are composed
// in English, as the JSON output and the program's own comparisons want
// them; a text is put into the user's language only where it is printed for
// a person to read (standard error, --help), through Shown.
namespace CliText {

// The English text of a marked format with its values put in (%s and %d, in
// order). The format is remembered, so that Shown knows the composed text.
std::string Compose(const char* format, const std::vector<std::string>& values);

// The text as the user reads it: translated when the locale's catalogue
// has it (whole, or by the format it was composed from), else as it is.
// The catalogue is opened at the first call, and never in the C locale.
std::string Shown(std::string_view english);

}  // namespace CliText
