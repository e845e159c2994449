#include "support/UdpPeer.h"

#include <stdexcept>

// The parts of the peer that need no socket call of their own, shared by
// every platform.

void UdpPeer::Check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string(what) + ": " + LastError());
}

void UdpPeer::Send(unsigned port, const Bytes& bytes) {
    Check(SendTo("127.0.0.1", port, bytes), "sendto");
}

std::vector<UdpPeer::Datagram> UdpPeer::Drain(int waitMs) {
    std::vector<Datagram> seen;
    while (auto d = Receive(std::chrono::milliseconds(waitMs)))
        seen.push_back(std::move(*d));
    return seen;
}

unsigned UnusedPort() {
    UdpPeer probe;
    return probe.Port();
}
