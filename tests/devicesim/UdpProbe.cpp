/*
 * Exchanges whole UDP datagrams over one IPv4 socket that lives as long as its object. The
 * constructor binds it before the first send, so the port that replies go to is known from the
 * start. Failures come back as values: false from SendTo, an empty optional from Receive.
 */
#include "UdpProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>

UdpProbe::UdpProbe() : m_fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    const int ttl = 255;
    setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // Port zero lets the system choose; getsockname then overwrites local with the real port.
    bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    socklen_t length = sizeof local;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length);
    m_port = ntohs(local.sin_port);
}

UdpProbe::~UdpProbe() {
    close(m_fd);
}

bool UdpProbe::SendTo(const std::string& address, std::uint16_t port, const Bytes& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1)
        return false;
    return sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                  sizeof to) == static_cast<ssize_t>(bytes.size());
}

std::optional<Bytes> UdpProbe::Receive(std::chrono::milliseconds timeout, std::string* sender) {
    pollfd watched{m_fd, POLLIN, 0};
    if (poll(&watched, 1, static_cast<int>(timeout.count())) <= 0)
        return std::nullopt;
    // Larger than the biggest UDP payload, so nothing is cut. A datagram of zero bytes gives an
    // empty vector, which differs from nullopt.
    Bytes bytes(65536);
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = recvfrom(m_fd, bytes.data(), bytes.size(), 0,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0)
        return std::nullopt;
    if (sender) {
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        *sender = text;
    }
    bytes.resize(static_cast<std::size_t>(n));
    return bytes;
}
