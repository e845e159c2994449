#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

// zerant-cli run as a child process to its end: standard input /dev/null (no
// terminal), XDG_CONFIG_HOME set to configHome so that no settings of the
// user are touched, standard output and error collected.
using CliRun = ChildRun;

CliRun RunCli(const std::vector<std::string>& args, const std::filesystem::path& configHome,
              std::chrono::seconds timeout = std::chrono::seconds(30));

// The same with standard input a terminal of its own on which the user types
// typed; shown receives what appeared on that terminal.
CliRun RunCliOnTerminal(const std::vector<std::string>& args,
                        const std::filesystem::path& configHome, const std::string& typed,
                        std::string& shown);

// The lines of a text, without their ends.
std::vector<std::string> LinesOf(const std::string& text);
