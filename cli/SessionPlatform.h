#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "system/SettingsStore.h"

// What the command line needs of the system beyond the core, with a POSIX
// and a Windows implementation.

// Whether standard input, or standard error, is a terminal (a console on Windows).
bool StdinIsTerminal();
bool StderrIsTerminal();
// Whether the terminal on standard error takes the escape code that clears
// a line: not one that TERM names "dumb", or no TERM at all, on POSIX.
bool StderrTakesEscapes();
// Waits until descriptor fd has something to read (or its end); false
// without waiting once SIGINT or SIGTERM has come, or as soon as one comes.
bool WaitForInput(int fd);
// Reads up to size bytes of fd as read() does. On POSIX it is read(); on
// Windows, where a pipe cannot be waited on, the wait is in here: a stop
// signal that comes while it waits ends it with -1 and errno EINTR.
long ReadInput(int fd, char* buf, std::size_t size);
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
// Where in it the endpoint's settings live, for a message: the file on
// POSIX, the registry key on Windows.
std::string UserSettingsLocation();
