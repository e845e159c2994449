#pragma once

#include <string>

// How a question on the terminal was answered.
enum class TerminalAnswer {
    Yes,
    No,
    NotAsked,     // no answer came (see why): taken as No
    Interrupted,  // SIGINT or SIGTERM came while it waited
};

// Asks a yes/no question on the controlling terminal (/dev/tty) and reads the
// answer there, whatever standard input and output are. Only "y", "yes",
// "n" and "no" (any letter case) are answers; anything else asks again, a
// few times. When no answer comes, why says so: there is no terminal, its
// input ended, or no answer was one of those words.
TerminalAnswer AskOnTerminal(const std::string& question, std::string& why);
