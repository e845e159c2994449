/*
 * Opens an IPv4 UDP socket for a test, binds it, and exchanges datagrams over it. The constructor
 * leaves the socket bound, so receiving and sending work at once; joining the group is a separate
 * step, needed for multicast and for TTLs to be reported. Setup and sending throw on failure,
 * whereas receiving returns false. The descriptor is held until destruction.
 */
#include "UdpPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace {

// Reads errno, so it has to follow directly on the call whose result it is given.
void Check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

UdpPeer::UdpPeer(unsigned port, const char* address) {
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    Check(m_fd >= 0, "socket");
    const int on = 1;
    // Has to be set before bind, which is when the system decides whether the port may be shared.
    Check(::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0, "SO_REUSEADDR");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (address)
        Check(::inet_pton(AF_INET, address, &local.sin_addr) == 1, "inet_pton");
    Check(::bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0, "bind");
    // With port 0 the system picks the number during bind, so the real one is read back from the
    // socket.
    socklen_t size = sizeof local;
    Check(::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &size) == 0, "getsockname");
    m_port = ntohs(local.sin_port);
}

UdpPeer::~UdpPeer() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void UdpPeer::JoinDeviceGroup() {
    ip_mreq group{};
    inet_pton(AF_INET, "224.0.1.40", &group.imr_multiaddr);
    inet_pton(AF_INET, "127.0.0.1", &group.imr_interface);
    Check(::setsockopt(m_fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) == 0,
          "IP_ADD_MEMBERSHIP");
    // Without this option no TTL arrives with a datagram and Receive leaves ttl at -1.
    const int on = 1;
    Check(::setsockopt(m_fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on) == 0, "IP_RECVTTL");
}

bool UdpPeer::Receive(Datagram& out, int timeoutMs) {
    pollfd p{m_fd, POLLIN, 0};
    // Zero means the time ran out and a negative value that poll failed; both count as nothing
    // received.
    if (::poll(&p, 1, timeoutMs) <= 0)
        return false;
    // Larger than any UDP payload over IPv4 (65507 bytes), so no datagram is cut short.
    out.bytes.assign(65536, 0);
    sockaddr_in from{};
    iovec iov{out.bytes.data(), out.bytes.size()};
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(int))];
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t got = ::recvmsg(m_fd, &msg, 0);
    if (got < 0)
        return false;
    // An empty datagram gives 0 here and still counts as received, with no bytes.
    out.bytes.resize(static_cast<std::size_t>(got));
    out.sourcePort = ntohs(from.sin_port);
    // Clears the TTL of an earlier call when the caller reuses the same Datagram.
    out.ttl = -1;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        // Linux labels the value IP_TTL, although the option that requests it is IP_RECVTTL.
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) {
            std::memcpy(&out.ttl, CMSG_DATA(c), sizeof out.ttl);
        }
    }
    return true;
}

void UdpPeer::SendTo(unsigned port, const std::vector<unsigned char>& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const ssize_t sent = ::sendto(m_fd, bytes.data(), bytes.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    Check(sent == static_cast<ssize_t>(bytes.size()), "sendto");
}

void UdpPeer::SendTo(unsigned port, std::size_t length, unsigned char fill) {
    SendTo(port, std::vector<unsigned char>(length, fill));
}

// The probe closes on return and frees the port, so the number is only good for that moment.
unsigned UnusedPort() {
    UdpPeer probe;
    return probe.Port();
}
