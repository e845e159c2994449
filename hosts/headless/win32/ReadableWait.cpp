#include "headless/ReadableWait.h"

// Last, after every header of ours (see the header).
#include "system/win32/WinApi.h"

std::vector<SocketHandle> WaitReadable(const std::vector<SocketHandle>& sockets, int timeoutMs) {
    std::vector<SocketHandle> readable;
    // select() refuses an empty set on Windows; waiting alone is a sleep.
    if (sockets.empty()) {
        if (timeoutMs > 0)
            Sleep(static_cast<DWORD>(timeoutMs));
        return readable;
    }
    // An fd_set of Windows Sockets is a counted array of FD_SETSIZE handles;
    // the headless host watches one or two.
    fd_set readSet;
    fd_set errorSet;
    FD_ZERO(&readSet);
    FD_ZERO(&errorSet);
    std::vector<SocketHandle> asked;
    for (const SocketHandle s : sockets) {
        if (readSet.fd_count >= FD_SETSIZE)
            break;
        FD_SET(static_cast<SOCKET>(s), &readSet);
        FD_SET(static_cast<SOCKET>(s), &errorSet);
        asked.push_back(s);
    }
    timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (select(0, &readSet, nullptr, &errorSet, timeoutMs < 0 ? nullptr : &wait) <= 0)
        return readable;
    for (const SocketHandle s : asked) {
        if (FD_ISSET(static_cast<SOCKET>(s), &readSet) ||
            FD_ISSET(static_cast<SOCKET>(s), &errorSet))
            readable.push_back(s);
    }
    return readable;
}
