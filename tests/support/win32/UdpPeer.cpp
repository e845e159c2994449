#include "support/UdpPeer.h"

#include <algorithm>
#include <cstring>

#include "support/win32/UdpPacket.h"
#include "system/AsyncSocket.h"

// Last, after every header of ours (see the header).
#include "system/win32/WinApi.h"

// The Windows Sockets 1.1 body, for the tests under Wine. Two things that the
// POSIX body gets from the system need raw sockets here:
//  - Windows Sockets 1.1 cannot tell a datagram's destination or TTL;
//  - Wine binds a datagram socket that names an address other than
//    127.0.0.1 to any address, so its datagrams leave from 127.0.0.1.
// So the peer's own socket only holds the port, and what it receives is
// thrown away; each datagram is read, IP header and all, from a raw socket
// that sees every UDP datagram arriving in this namespace, keeping those for
// the peer's port and address. A peer bound to an address sends through a
// raw socket with a header of its own that names that address. The rootless
// private namespace that these tests run in grants raw sockets.

namespace {

constexpr int kUnicastTtl = 64;
constexpr int kMulticastTtl = 255;

bool IsMulticast(const UdpPacket::Address& a) {
    return (a[0] & 0xF0) == 0xE0;
}

UdpPacket::Address AddressOf(const in_addr& a) {
    UdpPacket::Address address{};
    std::memcpy(address.data(), &a, 4);
    return address;
}

std::string Dotted(const UdpPacket::Address& address) {
    in_addr a{};
    std::memcpy(&a, address.data(), 4);
    const char* text = inet_ntoa(a);
    return text ? text : "";
}

void CloseSocket(SOCKET& s) {
    if (s != INVALID_SOCKET)
        closesocket(s);
    s = INVALID_SOCKET;
}

}  // namespace

struct UdpPeer::Sockets {
    SOCKET own = INVALID_SOCKET;                // holds the port
    SOCKET rawIn = INVALID_SOCKET;              // every arriving UDP datagram, header and all
    SOCKET rawOut = INVALID_SOCKET;             // made at the first send from a bound address
    std::optional<UdpPacket::Address> address;  // the bound one; none: any
    bool joined = false;

    ~Sockets() {
        CloseSocket(own);
        CloseSocket(rawIn);
        CloseSocket(rawOut);
    }

    // Whether a datagram for the peer's port was sent to the peer: to its
    // address, or to the group once joined; any when bound to any.
    bool Accepts(const UdpPacket::Address& destination) const {
        if (!address)
            return true;
        return destination == *address || (joined && destination == AddressOf(Group()));
    }

    static in_addr Group() {
        in_addr group{};
        group.s_addr = inet_addr("224.0.1.40");
        return group;
    }

    // Throws away what the own socket holds: every datagram in it also came
    // through the raw socket. A datagram longer than the one byte asked for
    // is taken off all the same, and a reported error is consumed.
    void DiscardOwn() const {
        for (;;) {
            char byte = 0;
            if (::recv(own, &byte, 1, 0) != SOCKET_ERROR)
                continue;
            const int error = WSAGetLastError();
            if (error != WSAEMSGSIZE && error != WSAECONNRESET)
                return;
        }
    }
};

std::string UdpPeer::LastError() {
    return "Windows Sockets error " + std::to_string(WSAGetLastError());
}

UdpPeer::UdpPeer(unsigned port, const char* address) : m_sockets(std::make_unique<Sockets>()) {
    Sockets& s = *m_sockets;
    Check(SocketLayer::Start(), "WSAStartup");
    s.own = ::socket(AF_INET, SOCK_DGRAM, 0);
    Check(s.own != INVALID_SOCKET, "socket");
    const BOOL on = TRUE;
    Check(::setsockopt(s.own, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on),
                       sizeof on) == 0,
          "SO_REUSEADDR");
    const int ttl = kMulticastTtl;
    Check(::setsockopt(s.own, IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char*>(&ttl),
                       sizeof ttl) == 0,
          "IP_MULTICAST_TTL");
    u_long nonBlocking = 1;
    Check(ioctlsocket(s.own, FIONBIO, &nonBlocking) == 0, "FIONBIO");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<u_short>(port));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (address) {
        local.sin_addr.s_addr = inet_addr(address);
        if (local.sin_addr.s_addr == INADDR_NONE)
            WSASetLastError(WSAEINVAL);
        Check(local.sin_addr.s_addr != INADDR_NONE, "inet_addr");
        s.address = AddressOf(local.sin_addr);
    }
    Check(::bind(s.own, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0, "bind");
    int size = sizeof local;
    Check(::getsockname(s.own, reinterpret_cast<sockaddr*>(&local), &size) == 0, "getsockname");
    m_port = ntohs(local.sin_port);
    // After the bind: what arrives from now on is the peer's.
    s.rawIn = ::socket(AF_INET, SOCK_RAW, IPPROTO_UDP);
    Check(s.rawIn != INVALID_SOCKET, "raw socket");
}

UdpPeer::~UdpPeer() = default;

SocketHandle UdpPeer::Handle() const {
    return static_cast<SocketHandle>(m_sockets->own);
}

void UdpPeer::JoinDeviceGroup() {
    ip_mreq group{};
    group.imr_multiaddr = Sockets::Group();
    group.imr_interface.s_addr = inet_addr("127.0.0.1");
    Check(::setsockopt(m_sockets->own, IPPROTO_IP, IP_ADD_MEMBERSHIP,
                       reinterpret_cast<const char*>(&group), sizeof group) == 0,
          "IP_ADD_MEMBERSHIP");
    m_sockets->joined = true;
}

bool UdpPeer::SendTo(const std::string& address, unsigned port, const Bytes& bytes) {
    Sockets& s = *m_sockets;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(port));
    to.sin_addr.s_addr = inet_addr(address.c_str());
    if (address.empty() || to.sin_addr.s_addr == INADDR_NONE)
        return false;
    if (!s.address) {
        const char* data = bytes.empty() ? "" : reinterpret_cast<const char*>(bytes.data());
        return ::sendto(s.own, data, static_cast<int>(bytes.size()), 0,
                        reinterpret_cast<const sockaddr*>(&to),
                        sizeof to) == static_cast<int>(bytes.size());
    }
    UdpPacket packet;
    packet.source = *s.address;
    packet.destination = AddressOf(to.sin_addr);
    packet.sourcePort = m_port;
    packet.destinationPort = port;
    packet.ttl = IsMulticast(packet.destination) ? kMulticastTtl : kUnicastTtl;
    packet.payload = bytes;
    const std::optional<Bytes> wire = packet.Encode();
    if (!wire)
        return false;
    if (s.rawOut == INVALID_SOCKET) {
        // A raw socket of IPPROTO_RAW sends the header as given.
        s.rawOut = ::socket(AF_INET, SOCK_RAW, IPPROTO_RAW);
        if (s.rawOut == INVALID_SOCKET)
            return false;
    }
    return ::sendto(s.rawOut, reinterpret_cast<const char*>(wire->data()),
                    static_cast<int>(wire->size()), 0, reinterpret_cast<const sockaddr*>(&to),
                    sizeof to) == static_cast<int>(wire->size());
}

std::optional<UdpPeer::Datagram> UdpPeer::Receive(std::chrono::milliseconds timeout) {
    const Sockets& s = *m_sockets;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<char> buffer(65536);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            deadline - std::chrono::steady_clock::now());
        const long long wait = std::max<long long>(left.count(), 0);
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s.rawIn, &readable);
        timeval tv{static_cast<long>(wait / 1000000), static_cast<long>(wait % 1000000)};
        if (select(0, &readable, nullptr, nullptr, &tv) <= 0)
            break;
        const int got = ::recv(s.rawIn, buffer.data(), static_cast<int>(buffer.size()), 0);
        if (got <= 0)
            break;
        const std::optional<UdpPacket> packet = UdpPacket::Decode(
            reinterpret_cast<const std::uint8_t*>(buffer.data()), static_cast<std::size_t>(got));
        if (!packet || packet->destinationPort != m_port || !s.Accepts(packet->destination))
            continue;  // another socket's, or no datagram at all
        s.DiscardOwn();
        Datagram d;
        d.bytes = packet->payload;
        d.ttl = packet->ttl;
        d.sourcePort = packet->sourcePort;
        d.source = Dotted(packet->source);
        d.destination = Dotted(packet->destination);
        return d;
    }
    s.DiscardOwn();
    return std::nullopt;
}
