#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/HexBytes.h"

// A raw UDP socket on a system-chosen port, as the utility uses one: requests
// out with a multicast TTL of 255, replies in on the same socket.
class UdpProbe {
public:
    UdpProbe();
    ~UdpProbe();
    UdpProbe(const UdpProbe&) = delete;
    UdpProbe& operator=(const UdpProbe&) = delete;

    bool SendTo(const std::string& address, std::uint16_t port, const Bytes& bytes);
    // The next datagram, or nothing within the time-out; sender, when given,
    // gets the dotted source address.
    std::optional<Bytes> Receive(
        std::chrono::milliseconds timeout = std::chrono::milliseconds(1500),
        std::string* sender = nullptr);
    std::uint16_t LocalPort() const { return m_port; }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};
