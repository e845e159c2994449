#pragma once

#include <fcntl.h>

// The Windows C runtime's descriptors are inherited by child processes too
// unless opened with O_NOINHERIT, its name for O_CLOEXEC; and it opens files
// as text unless told otherwise.
#if !defined(O_CLOEXEC) && defined(O_NOINHERIT)
#define O_CLOEXEC O_NOINHERIT
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif
