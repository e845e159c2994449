#include "system/NeighbourTable.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "system/posix/NetlinkNeighbours.h"

// The Linux body: a neighbour dump over the kernel's routing socket, which
// any user may ask for; nothing leaves the machine. ../win32/NeighbourTable.cpp
// is the Windows twin.

namespace {

// A dump datagram is at most a few pages; a longer one is refused rather
// than read in part.
constexpr std::size_t kDatagramSize = 64 * 1024;
// The kernel answers at once; a reading that hangs is given up.
constexpr auto kPatience = std::chrono::seconds(2);

struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0)
            close(fd);
    }
};

void Fail(NeighbourTable& table, int error, const std::string& text = {}) {
    table.read = false;
    table.entries.clear();
    table.error = error;
    table.errorText = text.empty() ? std::strerror(error) : text;
}

}  // namespace

NeighbourTable ReadNeighbourTable() {
    NeighbourTable table;
    Socket s;
    s.fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (s.fd < 0) {
        Fail(table, errno);
        return table;
    }
    const timeval wait{1, 0};
    setsockopt(s.fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

    constexpr std::uint32_t kSequence = 1;  // the socket is new: no earlier answer can come
    const std::vector<unsigned char> request = NeighbourDumpRequest(kSequence);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(s.fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&kernel),
               sizeof kernel) < 0) {
        Fail(table, errno);
        return table;
    }

    NeighbourDumpParser parser(kSequence);
    std::vector<unsigned char> buffer(kDatagramSize);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        if (std::chrono::steady_clock::now() > deadline) {
            Fail(table, ETIMEDOUT);
            return table;
        }
        sockaddr_nl from{};
        iovec part{buffer.data(), buffer.size()};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        const ssize_t got = recvmsg(s.fd, &message, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            Fail(table, errno == EAGAIN || errno == EWOULDBLOCK ? ETIMEDOUT : errno);
            return table;
        }
        if (message.msg_flags & MSG_TRUNC) {
            Fail(table, EMSGSIZE);
            return table;
        }
        if (from.nl_pid != 0)
            continue;  // only the kernel speaks for the table
        const auto result = parser.Feed(buffer.data(), static_cast<std::size_t>(got));
        if (result == NeighbourDumpParser::Result::Done)
            break;
        if (result == NeighbourDumpParser::Result::Failed) {
            Fail(table, parser.Error());
            return table;
        }
        if (result == NeighbourDumpParser::Result::Malformed) {
            Fail(table, EPROTO, "the system's answer is malformed: " + parser.Problem());
            return table;
        }
    }
    table.read = true;
    table.entries = parser.Entries();
    for (NeighbourEntry& entry : table.entries) {
        char name[IF_NAMESIZE] = "";
        if (entry.interfaceIndex != 0 && if_indextoname(entry.interfaceIndex, name))
            entry.interfaceName = name;
    }
    return table;
}
