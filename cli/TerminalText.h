#pragma once

#include <string>
#include <string_view>

// Text made safe to print as one line on a terminal: a run of blanks that
// holds a line break becomes one space; any other control character (C0,
// DEL, C1), each bidirectional embedding, override and isolate control
// (U+202A to U+202E, U+2066 to U+2069) and any byte that is not part of
// well-formed UTF-8 is written as \xNN, so that no text from a file or a
// device can move the cursor, change the terminal's state or reorder the line.
std::string TerminalText(std::string_view text);
