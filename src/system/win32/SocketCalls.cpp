#include "system/SocketCalls.h"

#include <cstring>

#include "system/AsyncSocket.h"

// Last, after every header of ours (see the header).
#include "system/win32/WinApi.h"

// The socket layer's calls over Windows Sockets 1.1, and what AsyncSocket has
// only here: the values of its constants and the interface options. The host
// watches the socket (the window host through WSAAsyncSelect to its
// notification window, the headless host through select).

const int AsyncSocket::kSolSocket = SOL_SOCKET;
const int AsyncSocket::kSoBroadcast = SO_BROADCAST;
const int AsyncSocket::kIpProtoIp = IPPROTO_IP;
const int AsyncSocket::kIpMulticastTtl = IP_MULTICAST_TTL;  // 3 in Windows Sockets 1.1
const int AsyncSocket::kErrWouldBlock = WSAEWOULDBLOCK;
const int AsyncSocket::kErrMsgSize = WSAEMSGSIZE;
const int AsyncSocket::kErrInvalid = WSAEINVAL;

// Windows Sockets 1.1 has no option to steer a unicast by interface nor to
// tell which interface a datagram came in by: unicasts follow the routes.
bool AsyncSocket::SetUnicastInterface(unsigned index) {
    if (m_hSocket == kNoSocket || index != 0) {
        AsyncSocket::SetLastError(m_hSocket == kNoSocket ? WSAENOTSOCK : WSAENOPROTOOPT);
        return false;
    }
    return true;
}

bool AsyncSocket::NoteArrivalInterface() {
    if (m_hSocket == kNoSocket) {
        AsyncSocket::SetLastError(WSAENOTSOCK);
        return false;
    }
    return true;
}

bool AsyncSocket::InterfaceNotesAvailable() {
    return false;
}

namespace {

bool g_started = false;

SOCKET Native(SocketHandle s) {
    return static_cast<SOCKET>(s);
}

// The system's form of an IPv4 address and port.
sockaddr_in Ipv4Endpoint(std::uint32_t address, std::uint16_t port) {
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(port);
    endpoint.sin_addr.s_addr = address;
    return endpoint;
}

void SenderOf(const sockaddr_in& from, int fromLength, SocketCalls::Received& result) {
    if (fromLength >= static_cast<int>(sizeof from) && from.sin_family == AF_INET) {
        const char* text = inet_ntoa(from.sin_addr);
        result.senderAddress = text ? text : "";
        result.senderPort = ntohs(from.sin_port);
    }
}

}  // namespace

namespace SocketCalls {

const int kErrNotSocket = WSAENOTSOCK;
const int kErrInvalidArgument = WSAEINVAL;
const int kIpMulticastIf = IP_MULTICAST_IF;  // 2 in Windows Sockets 1.1

// Version 1.1 exactly; a layer that grants another version is released again.
// Once started, the layer stays up until the program exits.
bool Start() {
    if (g_started)
        return true;
    WSADATA data{};
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0)
        return false;
    if (data.wVersion != MAKEWORD(1, 1)) {
        WSACleanup();
        return false;
    }
    g_started = true;
    return true;
}

void NoteLastError(int error) {
    WSASetLastError(error);
}

bool ParseDotted(const char* text, std::uint32_t& address) {
    const unsigned long parsed = inet_addr(text);
    if (parsed == INADDR_NONE)
        return false;
    address = static_cast<std::uint32_t>(parsed);
    return true;
}

// An empty text would name this machine to gethostbyname; it names nothing
// here, as on POSIX.
bool Resolve(const std::string& host, std::uint32_t& address) {
    if (host.empty() || host.find('\0') != std::string::npos)
        return false;
    if (ParseDotted(host.c_str(), address))
        return true;
    const hostent* entry = gethostbyname(host.c_str());
    if (!entry || entry->h_addrtype != AF_INET || entry->h_length != 4 || !entry->h_addr_list ||
        !entry->h_addr_list[0])
        return false;
    std::memcpy(&address, entry->h_addr_list[0], 4);
    return true;
}

// Not handed down to child processes, and never blocking: a watch may be
// select-based, and a receive with nothing waiting must say so.
SocketHandle OpenBound(std::uint32_t address, std::uint16_t port, int& error) {
    const sockaddr_in local = Ipv4Endpoint(address, port);
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET) {
        error = WSAGetLastError();
        return kNoSocket;
    }
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0 ||
        ::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        error = WSAGetLastError();
        closesocket(s);
        return kNoSocket;
    }
    return static_cast<SocketHandle>(s);
}

void Close(SocketHandle s) {
    closesocket(Native(s));
}

bool SetOption(SocketHandle s, int level, int option, const void* value, int length, int& error) {
    if (::setsockopt(Native(s), level, option, static_cast<const char*>(value), length) ==
        SOCKET_ERROR) {
        error = WSAGetLastError();
        return false;
    }
    return true;
}

int SendTo(SocketHandle s, const void* buf, int len, int flags, std::uint32_t address,
           std::uint16_t port, int& error) {
    const sockaddr_in to = Ipv4Endpoint(address, port);
    const int sent = ::sendto(Native(s), static_cast<const char*>(buf), len, flags,
                              reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent == SOCKET_ERROR) {
        error = WSAGetLastError();
        return -1;
    }
    return sent;
}

// A datagram longer than the buffer fails with WSAEMSGSIZE, its first bytes
// kept and its sender given.
Received Receive(SocketHandle s, void* buf, int len, int flags) {
    Received result;
    sockaddr_in from{};
    int fromLength = sizeof from;
    const int got = ::recvfrom(Native(s), static_cast<char*>(buf), len, flags,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got == SOCKET_ERROR) {
        result.error = WSAGetLastError();
        result.truncated = result.error == WSAEMSGSIZE;
        if (result.truncated)
            SenderOf(from, fromLength, result);
        return result;
    }
    SenderOf(from, fromLength, result);
    result.length = got;
    return result;
}

// A one-byte peek tells the cases apart: a datagram of one byte or more (1,
// or WSAEMSGSIZE for a longer one), an empty datagram (0), nothing
// (WSAEWOULDBLOCK). Each receive, the peek too, lets Windows Sockets post the
// next notification while data waits, so datagrams behind the empty ones are
// announced in turn.
Waiting Peek(SocketHandle s, int& error) {
    char probe = 0;
    const int waiting = ::recv(Native(s), &probe, 1, MSG_PEEK);
    if (waiting == SOCKET_ERROR) {
        error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK)
            return Waiting::Nothing;
        if (error != WSAEMSGSIZE)
            return Waiting::Error;
        return Waiting::Datagram;
    }
    return waiting > 0 ? Waiting::Datagram : Waiting::Empty;
}

void Discard(SocketHandle s) {
    char probe = 0;
    ::recv(Native(s), &probe, 1, 0);
}

unsigned LocalPort(SocketHandle s) {
    sockaddr_in local{};
    int size = sizeof local;
    if (::getsockname(Native(s), reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return 0;
    return ntohs(local.sin_port);
}

}  // namespace SocketCalls
