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
// Makes standard input give its bytes as they are: a no-op on POSIX; on
// Windows it is opened as text, which would drop CRs and end at a Ctrl+Z.
void ReadStdinAsBytes();
// The system's message for a socket error number (errno on POSIX,
// WSAGetLastError on Windows).
std::string SocketErrorText(int error);
// The current user's settings store: files on POSIX, the registry on Windows.
std::unique_ptr<SettingsStore> UserSettingsStore();
