/*
 * Wraps one IPv4 UDP socket for tests that play the far side of an exchange. The constructor sets
 * the options, binds the socket and records its port, and throws when a step fails. SendTo and
 * Receive then work on that same descriptor but report failure through their results, as false or
 * nullopt.
 */
#include "support/UdpPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// The POSIX body: the system reports each datagram's TTL and destination
// (IP_RECVTTL, IP_PKTINFO) and sends from the bound address.

struct UdpPeer::Sockets {
    int fd = -1;
    // Also runs when the peer's constructor throws halfway, since m_sockets is complete by then; a
    // descriptor still at -1 is skipped.
    ~Sockets() {
        if (fd >= 0)
            ::close(fd);
    }
};

std::string UdpPeer::LastError() {
    return std::strerror(errno);
}

UdpPeer::UdpPeer(unsigned port, const char* address) : m_sockets(std::make_unique<Sockets>()) {
    // A reference, so that the descriptor belongs to Sockets from the moment it exists and a
    // failing Check below does not leak it.
    int& fd = m_sockets->fd;
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    Check(fd >= 0, "socket");
    const int on = 1;
    Check(::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0, "SO_REUSEADDR");
    // Without this option and the next, recvmsg in Receive would get no control messages to read
    // the TTL and destination from.
    Check(::setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on) == 0, "IP_RECVTTL");
    Check(::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) == 0, "IP_PKTINFO");
    const int ttl = 255;
    Check(::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) == 0,
          "IP_MULTICAST_TTL");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (address) {
        // inet_pton returns 0 for malformed text without setting errno, so the error that Check
        // will print is set beforehand.
        errno = EINVAL;
        Check(inet_pton(AF_INET, address, &local.sin_addr) == 1, "inet_pton");
    }
    Check(::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0, "bind");
    socklen_t size = sizeof local;
    // With port 0 the system picks the port during bind, so the number has to be read back.
    Check(::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0, "getsockname");
    m_port = ntohs(local.sin_port);
}

UdpPeer::~UdpPeer() = default;

SocketHandle UdpPeer::Handle() const {
    return m_sockets->fd;
}

void UdpPeer::JoinDeviceGroup() {
    ip_mreq group{};
    inet_pton(AF_INET, "224.0.1.40", &group.imr_multiaddr);
    inet_pton(AF_INET, "127.0.0.1", &group.imr_interface);
    Check(::setsockopt(m_sockets->fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) == 0,
          "IP_ADD_MEMBERSHIP");
}

bool UdpPeer::SendTo(const std::string& address, unsigned port, const Bytes& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1)
        return false;
    // An empty datagram counts as sent, since 0 equals its size; a failure gives -1, which matches
    // no size.
    return ::sendto(m_sockets->fd, bytes.data(), bytes.size(), 0,
                    reinterpret_cast<const sockaddr*>(&to),
                    sizeof to) == static_cast<ssize_t>(bytes.size());
}

std::optional<UdpPeer::Datagram> UdpPeer::Receive(std::chrono::milliseconds timeout) {
    const int fd = m_sockets->fd;
    pollfd p{fd, POLLIN, 0};
    // A time-out gives 0 and an error, such as an interrupting signal, gives -1; both end as
    // nothing received.
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0)
        return std::nullopt;
    Datagram d;
    // Larger than the 65507 bytes that UDP over IPv4 can carry, so no datagram is cut.
    d.bytes.assign(65536, 0);
    sockaddr_in from{};
    iovec iov{d.bytes.data(), d.bytes.size()};
    // Room for both control messages, the TTL and the packet info, aligned because the CMSG macros
    // read cmsghdr structures in it.
    alignas(
        cmsghdr) unsigned char control[CMSG_SPACE(sizeof(int)) + CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t got = ::recvmsg(fd, &msg, 0);
    // Only a negative result is a failure: 0 is a datagram without payload and is returned with
    // empty bytes.
    if (got < 0)
        return std::nullopt;
    d.bytes.resize(static_cast<std::size_t>(got));
    d.sourcePort = ntohs(from.sin_port);
    char sender[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, sender, sizeof sender);
    d.source = sender;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != IPPROTO_IP)
            continue;
        if (c->cmsg_type == IP_TTL) {
            // Copied with memcpy because CMSG_DATA need not be aligned for the type; when no such
            // message comes, ttl keeps its -1.
            std::memcpy(&d.ttl, CMSG_DATA(c), sizeof d.ttl);
        } else if (c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            char text[INET_ADDRSTRLEN] = {};
            // ipi_addr is the destination from the packet's header, so a datagram sent to the
            // group shows the group's address here.
            inet_ntop(AF_INET, &info.ipi_addr, text, sizeof text);
            d.destination = text;
        }
    }
    return d;
}
