#pragma once

#include <fcntl.h>

// Windows has no descriptors that a child could inherit by accident, and
// opens files as text unless told otherwise.
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif
