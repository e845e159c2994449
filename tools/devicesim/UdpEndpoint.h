#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace devicesim {

// One datagram as it arrived.
struct Datagram {
    std::vector<std::uint8_t> bytes;
    sockaddr_in from{};
    in_addr to{};               // destination address of the IP header
    std::uint16_t localPort{};  // port of the socket that took it
    int ttl = -1;               // -1 when the system did not say
};

// A UDP socket bound to a port of any local address, that reports the TTL and
// destination of each datagram it reads.
class UdpEndpoint {
public:
    // Binds with SO_REUSEADDR; unless group is 0, joins it on the interface
    // of that index, or on 127.0.0.1 when the index is 0. Gives nullptr and
    // an error text on failure.
    static std::unique_ptr<UdpEndpoint> Open(std::uint16_t port, in_addr group,
                                             unsigned interfaceIndex, std::string& error);
    ~UdpEndpoint();
    UdpEndpoint(const UdpEndpoint&) = delete;
    UdpEndpoint& operator=(const UdpEndpoint&) = delete;

    int Fd() const { return m_fd; }
    std::uint16_t Port() const { return m_port; }

    // Reads one datagram, whatever its size. False when none waits or on error.
    bool Receive(Datagram& datagram, std::string& error);
    // Sends from the source address when it is not 0 (it must be an address
    // of this host), else from the system's choice.
    bool Send(const sockaddr_in& to, std::span<const std::uint8_t> bytes, in_addr from,
              std::string& error);

private:
    UdpEndpoint(int fd, std::uint16_t port) : m_fd(fd), m_port(port) {}

    int m_fd;
    std::uint16_t m_port;
};

}  // namespace devicesim
