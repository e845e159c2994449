#pragma once

#include <string>

// Asks a yes/no question on the controlling terminal (/dev/tty) and reads the
// answer there, whatever standard input and output are. Only "y", "yes",
// "n" and "no" (any letter case) are answers; anything else asks again.
// False (No) when there is no terminal or its input ends.
bool AskOnTerminal(const std::string& question);
