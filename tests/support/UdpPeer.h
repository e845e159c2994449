#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/Host.h"
#include "support/HexBytes.h"

// The other end of the wire in the network tests: a plain UDP socket on
// loopback that can join the device group, sends as the utility does (a
// multicast TTL of 255) and receives each datagram with its TTL, its sender's
// port and the address it was sent to. Its bodies are the platform's
// (posix/UdpPeer.cpp, win32/UdpPeer.cpp); what they share is UdpPeer.cpp.
class UdpPeer {
public:
    struct Datagram {
        Bytes bytes;
        int ttl = -1;  // -1: not reported
        unsigned sourcePort = 0;
        std::string source;       // the sender's dotted address
        std::string destination;  // empty: not reported
    };

    // Bound to the address (any when null; another of 127.0.0.0/8 sends from
    // there) on the port (0: one the system chooses).
    explicit UdpPeer(unsigned port = 0, const char* address = nullptr);
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    // Joins 224.0.1.40 on the loopback interface.
    void JoinDeviceGroup();

    // Sends the datagram whole to address:port; false when the system refuses it.
    [[nodiscard]] bool SendTo(const std::string& address, unsigned port, const Bytes& bytes);
    // Sends the datagram to the port on 127.0.0.1; throws when it cannot.
    void Send(unsigned port, const Bytes& bytes);

    // The next datagram, or nothing within the time-out.
    std::optional<Datagram> Receive(
        std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    // Everything that arrives within waitMs of the last datagram.
    std::vector<Datagram> Drain(int waitMs = 50);

    // The socket that holds the port.
    SocketHandle Handle() const;
    unsigned Port() const { return m_port; }

private:
    // Throws, naming the call that failed and the system's error, unless ok.
    static void Check(bool ok, const char* what);
    // The system's text for the last socket error of this thread.
    static std::string LastError();

    // The platform's sockets and what it keeps with them.
    struct Sockets;
    std::unique_ptr<Sockets> m_sockets;
    unsigned m_port = 0;
};

// A port on which nothing listens right now.
unsigned UnusedPort();
