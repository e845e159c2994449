#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/SettingsStore.h"

// What the command line needs of the system beyond the core, with a POSIX
// and a Windows implementation.

// Whether standard input, or standard error, is a terminal (a console on Windows).
bool StdinIsTerminal();
bool StderrIsTerminal();
// Runs start, which starts threads, so that SIGINT and SIGTERM reach only
// the calling thread (on POSIX the threads inherit a mask that blocks them;
// Windows runs its console handler on a thread of its own).
void StartThreadsWithoutStopSignals(const std::function<void()>& start);
// Opens the file at path (UTF-8) to read its bytes as they are, as open()
// does: a descriptor, or -1 with errno set. On Windows the name reaches the
// system in Unicode, so that any file name opens.
int OpenToRead(const std::string& path);
// Makes standard input give its bytes as they are: a no-op on POSIX; on
// Windows it is opened as text, which would drop CRs and end at a Ctrl+Z.
void ReadStdinAsBytes();
// The system's message for a socket error number (errno on POSIX,
// WSAGetLastError on Windows).
std::string SocketErrorText(int error);
// The current user's settings store: files on POSIX, the registry on Windows.
std::unique_ptr<SettingsStore> UserSettingsStore();
