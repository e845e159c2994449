#include "UdpEndpoint.h"

#include <arpa/inet.h>
#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace devicesim {
namespace {

// Large enough for any UDP datagram over IPv4.
constexpr std::size_t kReceiveCapacity = 65536;

std::string SystemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool SetInt(int fd, int level, int option, int value) {
    return setsockopt(fd, level, option, &value, sizeof value) == 0;
}

}  // namespace

std::unique_ptr<UdpEndpoint> UdpEndpoint::Open(std::uint16_t port, in_addr group,
                                               unsigned interfaceIndex, std::string& error) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = SystemError("socket");
        return nullptr;
    }
    std::unique_ptr<UdpEndpoint> endpoint(new UdpEndpoint(fd, port));
    if (!SetInt(fd, SOL_SOCKET, SO_REUSEADDR, 1) || !SetInt(fd, IPPROTO_IP, IP_RECVTTL, 1) ||
        !SetInt(fd, IPPROTO_IP, IP_PKTINFO, 1)) {
        error = SystemError("setsockopt");
        return nullptr;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        error = SystemError(("bind to port " + std::to_string(port)).c_str());
        return nullptr;
    }
    if (group.s_addr != 0) {
        ip_mreqn membership{};
        membership.imr_multiaddr = group;
        if (interfaceIndex != 0) {
            membership.imr_ifindex = static_cast<int>(interfaceIndex);
        } else {
            membership.imr_address.s_addr = htonl(INADDR_LOOPBACK);
        }
        if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0) {
            error = SystemError("IP_ADD_MEMBERSHIP");
            return nullptr;
        }
    }
    return endpoint;
}

UdpEndpoint::~UdpEndpoint() {
    close(m_fd);
}

bool UdpEndpoint::Receive(Datagram& datagram, std::string& error) {
    datagram = Datagram{};
    datagram.localPort = m_port;
    datagram.bytes.resize(kReceiveCapacity);
    iovec buffer{datagram.bytes.data(), datagram.bytes.size()};
    alignas(
        cmsghdr) unsigned char control[CMSG_SPACE(sizeof(int)) + CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr message{};
    message.msg_name = &datagram.from;
    message.msg_namelen = sizeof datagram.from;
    message.msg_iov = &buffer;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t size = recvmsg(m_fd, &message, MSG_TRUNC);
    if (size < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            error = SystemError("recvmsg");
        return false;
    }
    datagram.bytes.resize(std::min(static_cast<std::size_t>(size), kReceiveCapacity));
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != IPPROTO_IP)
            continue;
        if (c->cmsg_type == IP_TTL && c->cmsg_len >= CMSG_LEN(sizeof(int))) {
            std::memcpy(&datagram.ttl, CMSG_DATA(c), sizeof(int));
        } else if (c->cmsg_type == IP_PKTINFO && c->cmsg_len >= CMSG_LEN(sizeof(in_pktinfo))) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            datagram.to = info.ipi_addr;
        }
    }
    return true;
}

bool UdpEndpoint::Send(const sockaddr_in& to, std::span<const std::uint8_t> bytes, in_addr from,
                       std::string& error) {
    iovec buffer{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = const_cast<sockaddr_in*>(&to);
    message.msg_namelen = sizeof to;
    message.msg_iov = &buffer;
    message.msg_iovlen = 1;
    if (from.s_addr != 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_spec_dst = from;
        std::memcpy(CMSG_DATA(c), &info, sizeof info);
    }
    const ssize_t sent = sendmsg(m_fd, &message, 0);
    if (sent == static_cast<ssize_t>(bytes.size()))
        return true;
    error = sent < 0 ? SystemError("sendto") : "sendto: short send";
    return false;
}

}  // namespace devicesim
