/*
 * Turns the socket list into one poll call, and the flags poll sets back into a list in the same
 * order.
 */
#include "headless/ReadableWait.h"

#include <poll.h>

#include <cerrno>

std::vector<SocketHandle> WaitReadable(const std::vector<SocketHandle>& sockets, int timeoutMs) {
    std::vector<SocketHandle> readable;
    if (sockets.empty()) {
        if (timeoutMs > 0)
            poll(nullptr, 0, timeoutMs);
        return readable;
    }
    std::vector<pollfd> fds;
    fds.reserve(sockets.size());
    for (const SocketHandle s : sockets)
        fds.push_back(pollfd{static_cast<int>(s), POLLIN, 0});
    int ready;
    do {
        ready = poll(fds.data(), fds.size(), timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return readable;
    for (const pollfd& p : fds) {
        // poll reports errors and hang-ups even though only POLLIN was asked for; a socket with
        // either counts as readable.
        if (p.revents & (POLLIN | POLLERR | POLLHUP))
            readable.push_back(p.fd);
    }
    return readable;
}
