#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "TerminalQuestion.h"

// The yes/no conversation of AskOnTerminal, over a terminal's own write and
// line read, shared by the POSIX and the Windows terminal. readLine gives one
// line without its end, keeping at most kMaxTerminalAnswer bytes of it, and
// false at the end of input or when a signal asks the run to end.
constexpr std::size_t kMaxTerminalAnswer = 64;

TerminalAnswer ConverseOnTerminal(const std::string& question,
                                  const std::function<void(const std::string&)>& write,
                                  const std::function<bool(std::string&)>& readLine,
                                  std::string& why);
