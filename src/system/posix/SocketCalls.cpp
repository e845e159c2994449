#include "system/SocketCalls.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "system/AsyncSocket.h"

// The socket layer's calls over BSD sockets (POSIX), and what AsyncSocket has
// only here: the values of its constants and the interface options.

const int AsyncSocket::kSolSocket = SOL_SOCKET;
const int AsyncSocket::kSoBroadcast = SO_BROADCAST;
const int AsyncSocket::kIpProtoIp = IPPROTO_IP;
const int AsyncSocket::kIpMulticastTtl = IP_MULTICAST_TTL;
const int AsyncSocket::kErrWouldBlock = EWOULDBLOCK;
const int AsyncSocket::kErrMsgSize = EMSGSIZE;
const int AsyncSocket::kErrInvalid = EINVAL;

// Chooses the interface for outgoing unicast datagrams without binding the socket to it; an index
// of 0 takes the choice back.
bool AsyncSocket::SetUnicastInterface(unsigned index) {
    // The index goes in network byte order for IPv4.
    const std::uint32_t value = htonl(index);
    return SetSockOpt(IP_UNICAST_IF, &value, sizeof value, IPPROTO_IP);
}

// Makes the kernel attach an in_pktinfo control message to received datagrams, which Receive looks
// for.
bool AsyncSocket::NoteArrivalInterface() {
    const int on = 1;
    return SetSockOpt(IP_PKTINFO, &on, sizeof on, IPPROTO_IP);
}

bool AsyncSocket::InterfaceNotesAvailable() {
    return true;
}

namespace {

// The system's form of an IPv4 address and port.
sockaddr_in Ipv4Endpoint(std::uint32_t address, std::uint16_t port) {
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(port);
    // No htonl here: the address is already in network order, unlike the port.
    endpoint.sin_addr.s_addr = address;
    return endpoint;
}

// The dotted form of an address, as inet_ntop writes it.
std::string FormatDotted(in_addr address) {
    unsigned char bytes[4];
    std::memcpy(bytes, &address.s_addr, sizeof bytes);
    char text[16];
    char* end = text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            *end++ = '.';
        if (bytes[i] >= 100)
            *end++ = static_cast<char>('0' + bytes[i] / 100);
        if (bytes[i] >= 10)
            *end++ = static_cast<char>('0' + bytes[i] / 10 % 10);
        *end++ = static_cast<char>('0' + bytes[i] % 10);
    }
    return std::string(text, end);
}

}  // namespace

namespace SocketCalls {

// A call on a closed descriptor fails with EBADF.
const int kErrNotSocket = EBADF;
const int kErrInvalidArgument = EINVAL;
const int kIpMulticastIf = IP_MULTICAST_IF;

// There is nothing to start.
bool Start() {
    return true;
}

// errno is no last socket error to keep.
void NoteLastError(int) {}

// Four decimal parts of 0 to 255 without leading zeros, as inet_pton takes
// them; parsed and formatted here so that a lookup does not page in the C
// library's resolver and printf code for one address.
bool ParseDotted(const char* text, std::uint32_t& address) {
    unsigned char bytes[4] = {};
    int part = 0;
    bool digits = false;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c >= '0' && *c <= '9') {
            const unsigned value = bytes[part] * 10u + static_cast<unsigned>(*c - '0');
            if ((digits && bytes[part] == 0) || value > 255)
                return false;
            bytes[part] = static_cast<unsigned char>(value);
            digits = true;
        } else if (*c == '.' && digits && part < 3) {
            ++part;
            digits = false;
        } else {
            return false;
        }
    }
    if (part != 3 || !digits)
        return false;
    std::memcpy(&address, bytes, sizeof address);  // already in network order
    return true;
}

// A dotted address is answered without the resolver; for other names getaddrinfo may block while
// it asks name servers.
bool Resolve(const std::string& host, std::uint32_t& address) {
    if (ParseDotted(host.c_str(), address))
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One socket type keeps each address from being listed once per type. Only the first result is
    // used below.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result)
        return false;
    bool found = false;
    if (result->ai_family == AF_INET &&
        result->ai_addrlen >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        sockaddr_in sin{};
        std::memcpy(&sin, result->ai_addr, sizeof sin);
        address = sin.sin_addr.s_addr;
        found = true;
    }
    freeaddrinfo(result);
    return found;
}

// Port 0 lets the system pick a free port, which LocalPort then tells. error is written only on
// failure.
SocketHandle OpenBound(std::uint32_t address, std::uint16_t port, int& error) {
    const sockaddr_in local = Ipv4Endpoint(address, port);
    // The socket is non-blocking from the start, so Receive and Peek return at once when nothing
    // waits.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        return kNoSocket;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        error = errno;
        ::close(fd);
        return kNoSocket;
    }
    return fd;
}

void Close(SocketHandle s) {
    ::close(static_cast<int>(s));
}

bool SetOption(SocketHandle s, int level, int option, const void* value, int length, int& error) {
    if (::setsockopt(static_cast<int>(s), level, option, value, static_cast<socklen_t>(length)) !=
        0) {
        error = errno;
        return false;
    }
    return true;
}

int SendTo(SocketHandle s, const void* buf, int len, int flags, std::uint32_t address,
           std::uint16_t port, int& error) {
    const sockaddr_in to = Ipv4Endpoint(address, port);
    const ssize_t sent = ::sendto(static_cast<int>(s), buf, static_cast<std::size_t>(len), flags,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    // Only a negative result is a failure; 0 is an empty datagram sent.
    if (sent < 0) {
        error = errno;
        return -1;
    }
    return static_cast<int>(sent);
}

// recvmsg, for the arrival interface (IP_PKTINFO) and for MSG_TRUNC, which
// tells a datagram longer than the buffer.
Received Receive(SocketHandle s, void* buf, int len, int flags) {
    Received result;
    sockaddr_in from{};
    iovec iov{buf, static_cast<std::size_t>(len)};
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t got;
    do {
        got = ::recvmsg(static_cast<int>(s), &msg, flags);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        result.error = errno == EAGAIN ? AsyncSocket::kErrWouldBlock : errno;
        return result;
    }

    if (msg.msg_namelen >= sizeof from && from.sin_family == AF_INET) {
        result.senderAddress = FormatDotted(from.sin_addr);
        result.senderPort = ntohs(from.sin_port);
    }
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO &&
            c->cmsg_len >= CMSG_LEN(sizeof(in_pktinfo))) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            result.arrivalInterface = static_cast<unsigned>(info.ipi_ifindex);
        }
    }
    result.length = static_cast<int>(got);
    result.truncated = (msg.msg_flags & MSG_TRUNC) != 0;
    return result;
}

// MSG_TRUNC makes the peek give the datagram's whole length, so an empty one
// (0) is told from a longer one.
Waiting Peek(SocketHandle s, int& error) {
    unsigned char probe = 0;
    // The datagram stays queued for a later Receive or Discard. One of 1500 bytes gives 1500 here,
    // though only one byte is copied.
    const ssize_t waiting = ::recv(static_cast<int>(s), &probe, 1, MSG_PEEK | MSG_TRUNC);
    if (waiting < 0) {
        error = errno;
        // Unlike Receive, an interrupted call is not repeated here but reported, and the caller
        // decides.
        if (error == EINTR)
            return Waiting::Interrupted;
        if (error == EAGAIN || error == EWOULDBLOCK)
            return Waiting::Nothing;
        return Waiting::Error;
    }
    return waiting > 0 ? Waiting::Datagram : Waiting::Empty;
}

// Reading one byte takes the whole datagram off the queue, as the system drops what does not fit.
void Discard(SocketHandle s) {
    unsigned char probe = 0;
    ::recv(static_cast<int>(s), &probe, 1, 0);
}

// Gives the port in host order; 0 means that the call failed or the socket has no port yet.
unsigned LocalPort(SocketHandle s) {
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (::getsockname(static_cast<int>(s), reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return 0;
    return ntohs(local.sin_port);
}

}  // namespace SocketCalls
