#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The other end of the wire in the network tests: a plain UDP socket that
// can join the device group, receives with the datagram's TTL and sends.
class UdpPeer {
public:
    struct Datagram {
        std::vector<unsigned char> bytes;
        int ttl = -1;  // -1: not reported
        unsigned sourcePort = 0;
    };

    // Bound to the address (any when null) on the port (0: one the system
    // chooses).
    explicit UdpPeer(unsigned port = 0, const char* address = nullptr);
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    // Joins 224.0.1.40 on the loopback interface and asks for each
    // datagram's TTL.
    void JoinDeviceGroup();
    // The next datagram, or false after timeoutMs.
    bool Receive(Datagram& out, int timeoutMs = 2000);
    void SendTo(unsigned port, const std::vector<unsigned char>& bytes);
    void SendTo(unsigned port, std::size_t length, unsigned char fill);

    int Handle() const { return m_fd; }
    unsigned Port() const { return m_port; }

private:
    int m_fd = -1;
    unsigned m_port = 0;
};

// A port on which nothing listens right now.
unsigned UnusedPort();
