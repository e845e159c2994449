#pragma once

#include <string>
#include <vector>

#include "OutputChannel.h"

// zerant-cli: reads the arguments after the program name, runs the command
// and gives the exit code. Results go to out, boxes, progress and errors to
// err. A run whose results could not all be written fails (exit code 1).
int RunCli(const std::vector<std::string>& args, OutputChannel& out, OutputChannel& err);
