#pragma once

#include <memory>
#include <string>

#include "platform/SettingsStore.h"

// What the command line needs of the system beyond the core, with a POSIX
// and a Windows implementation.

// The directory of this executable; empty when it cannot be found.
std::string ExecutableDirectory();
// Whether standard input is a terminal (a console on Windows).
bool StdinIsTerminal();
// The current user's settings store: files on POSIX, the registry on Windows.
std::unique_ptr<SettingsStore> UserSettingsStore();
