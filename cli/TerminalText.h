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

// An argument shown back in a message, in quote (none, or "'"), cut after
// shown bytes (a few dozen; a file name keeps kShownPathBytes) at a
// character's start, so that a huge argument does not flood the terminal;
// a cut one is followed by its whole size: 'abc'... (100000 bytes).
constexpr std::size_t kShownArgumentBytes = 40;
constexpr std::size_t kShownPathBytes = 256;
std::string CutArgument(std::string_view text, std::string_view quote = "'",
                        std::size_t shown = kShownArgumentBytes);
// Where CutArgument cuts text: its size when it is short enough.
std::size_t ArgumentCut(std::string_view text, std::size_t shown = kShownArgumentBytes);
