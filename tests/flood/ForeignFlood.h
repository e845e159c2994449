#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/UdpPeer.h"

// Datagrams that are no reply for the typed MAC 00-40-96-0a-0b-0c, sent from
// loopback to one port: replies of other devices, other kinds, datagrams too
// short for the address (some carrying the typed MAC), empty ones and ones
// longer than the reply half (some carrying the typed MAC and an address).
class ForeignFlood {
public:
    using Bytes = std::vector<std::uint8_t>;

    explicit ForeignFlood(unsigned port);

    // The kinds, cycled through in order.
    static const std::vector<Bytes>& Datagrams();

    // Sends count foreign datagrams, never letting more than a few kilobytes
    // wait at the port (so that the kernel drops none), unless stop is set.
    void Send(std::size_t count, const std::atomic<bool>* stop = nullptr);
    void SendOne(const Bytes& datagram);
    std::size_t Sent() const { return m_sent.load(); }

    // From /proc/net/udp for the port: bytes waiting and datagrams dropped.
    struct Queue {
        std::size_t waiting = 0;
        std::size_t drops = 0;
    };
    static Queue QueueOf(unsigned port);

private:
    UdpPeer m_peer;
    unsigned m_port;
    std::atomic<std::size_t> m_sent{0};
};
