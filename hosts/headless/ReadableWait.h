#pragma once

#include <vector>

#include "framework/Host.h"

// Waits up to timeoutMs (0: not at all) for any of the sockets to become
// readable or report an error, and gives those that did, in the order given.
// Without sockets it only waits. The one part of the headless host that
// differs between POSIX (poll) and Windows (select).
std::vector<SocketHandle> WaitReadable(const std::vector<SocketHandle>& sockets, int timeoutMs);
