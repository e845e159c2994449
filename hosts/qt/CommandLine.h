#pragma once

#include <cstdio>
#include <functional>
#include <optional>

#include "framework/Translator.h"

// The window's command line, read before any window system starts: --help
// and --version print to standard output; anything else but "--" is refused
// with a short usage message on standard error. Gives the exit code when the
// program is to end here, nothing when the window is to open. openTexts
// gives the texts in the user's language; it is called only when a text is
// to be printed.
std::optional<int> HandleCommandLine(int argc, char** argv, std::FILE* out = stdout,
                                     std::FILE* err = stderr,
                                     const std::function<Translator()>& openTexts = {});
