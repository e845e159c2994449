#include "platform/AsyncSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Host.h"

// POSIX implementation of the socket layer. Everything the rest of the program
// relies on (error numbers, "would block", the readable notification) is
// decided here, so another platform replaces this one file.

namespace {

thread_local int t_lastError = 0;
bool g_failStarts = false;

// Empty datagrams discarded in one notification before the loop gets control
// back; a flood of them must not keep the thread from its other events.
constexpr int kMaxEmptyPerNotification = 64;

// Failure of a call that gives a count (-1) or a yes/no (false).
int Fail(int error) {
    t_lastError = error;
    return -1;
}

bool Refuse(int error) {
    t_lastError = error;
    return false;
}

// The destination's address: a dotted address, else the first IPv4 address
// of the host name. False when it is neither.
bool Resolve(const std::string& host, in_addr& out) {
    if (inet_pton(AF_INET, host.c_str(), &out) == 1)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result)
        return false;
    bool found = false;
    if (result->ai_family == AF_INET &&
        result->ai_addrlen >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        sockaddr_in sin{};
        std::memcpy(&sin, result->ai_addr, sizeof sin);
        out = sin.sin_addr;
        found = true;
    }
    freeaddrinfo(result);
    return found;
}

}  // namespace

const int AsyncSocket::kSolSocket = SOL_SOCKET;
const int AsyncSocket::kSoBroadcast = SO_BROADCAST;
const int AsyncSocket::kIpProtoIp = IPPROTO_IP;
const int AsyncSocket::kIpMulticastTtl = IP_MULTICAST_TTL;
const int AsyncSocket::kErrWouldBlock = EWOULDBLOCK;
const int AsyncSocket::kErrMsgSize = EMSGSIZE;
const int AsyncSocket::kErrInvalid = EINVAL;

bool SocketLayer::Start() {
    return !g_failStarts;
}

void SocketLayer::FailStartsForTesting(bool fail) {
    g_failStarts = fail;
}

AsyncSocket::AsyncSocket(Host& host) : m_host(host) {}

AsyncSocket::~AsyncSocket() {
    AsyncSocket::Close();
}

bool AsyncSocket::Create(unsigned port, unsigned events, const char* address) {
    if (m_hSocket != kNoSocket)
        return Refuse(EINVAL);  // one socket per object
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(port & 0xFFFFu));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (address && inet_pton(AF_INET, address, &local.sin_addr) != 1)
        return Refuse(EINVAL);

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Refuse(errno);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int error = errno;
        ::close(fd);
        return Refuse(error);
    }
    m_hSocket = fd;
    m_nEvents = 0;
    m_bArmed = false;
    return AsyncSelect(events);
}

bool AsyncSocket::SetSockOpt(int option, const void* value, int length, int level) {
    if (m_hSocket == kNoSocket)
        return Refuse(EBADF);
    if (length < 0)
        return Refuse(EINVAL);
    if (::setsockopt(m_hSocket, level, option, value, static_cast<socklen_t>(length)) != 0) {
        return Refuse(errno);
    }
    return true;
}

bool AsyncSocket::SetMulticastInterface(const std::string& address) {
    in_addr interfaceAddress{};
    if (inet_pton(AF_INET, address.c_str(), &interfaceAddress) != 1)
        return Refuse(EINVAL);
    return SetSockOpt(IP_MULTICAST_IF, &interfaceAddress, sizeof interfaceAddress, IPPROTO_IP);
}

bool AsyncSocket::SetUnicastInterface(unsigned index) {
    // The index goes in network byte order for IPv4.
    const std::uint32_t value = htonl(index);
    return SetSockOpt(IP_UNICAST_IF, &value, sizeof value, IPPROTO_IP);
}

bool AsyncSocket::NoteArrivalInterface() {
    const int on = 1;
    return SetSockOpt(IP_PKTINFO, &on, sizeof on, IPPROTO_IP);
}

bool AsyncSocket::InterfaceNotesAvailable() {
    return true;
}

bool AsyncSocket::AsyncSelect(unsigned events) {
    if (m_hSocket == kNoSocket)
        return Refuse(EBADF);
    const bool wasWatched = (m_nEvents & FD_READ) != 0;
    const bool watch = (events & FD_READ) != 0;
    m_nEvents = events & FD_ALL_EVENTS;
    if (watch && !wasWatched) {
        m_host.WatchReadable(m_hSocket, [this] { HostReadable(); });
        m_bArmed = true;
    } else if (!watch && wasWatched) {
        m_host.Unwatch(m_hSocket);
        m_bArmed = false;
    }
    return true;
}

int AsyncSocket::SendTo(const void* buf, int len, unsigned port, const std::string& host,
                        int flags) {
    if (m_hSocket == kNoSocket)
        return Fail(EBADF);
    if (len < 0)
        return Fail(EINVAL);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port & 0xFFFFu));
    if (!Resolve(host, to.sin_addr))
        return Fail(kErrInvalid);
    const ssize_t sent = ::sendto(m_hSocket, buf, static_cast<std::size_t>(len), flags,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent < 0)
        return Fail(errno);
    return static_cast<int>(sent);
}

int AsyncSocket::ReceiveFrom(void* buf, int len, std::string& senderAddress, unsigned& senderPort,
                             int flags) {
    if (m_hSocket == kNoSocket)
        return Fail(EBADF);
    // A receive answers the last notification: the next one may come.
    if ((m_nEvents & FD_READ) && !m_bArmed) {
        m_host.EnableWatch(m_hSocket, true);
        m_bArmed = true;
    }
    if (len < 0)
        return Fail(EINVAL);

    m_nArrivalInterface = 0;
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
        got = ::recvmsg(m_hSocket, &msg, flags);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return Fail(errno == EAGAIN ? kErrWouldBlock : errno);

    char text[INET_ADDRSTRLEN] = "";
    if (msg.msg_namelen >= sizeof from && from.sin_family == AF_INET) {
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        senderPort = ntohs(from.sin_port);
    } else {
        senderPort = 0;
    }
    senderAddress = text;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO &&
            c->cmsg_len >= CMSG_LEN(sizeof(in_pktinfo))) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            m_nArrivalInterface = static_cast<unsigned>(info.ipi_ifindex);
        }
    }
    // The kernel kept only the first len bytes; the rest is gone, and the
    // receive counts as failed so that nobody takes a cut reply as whole.
    if (msg.msg_flags & MSG_TRUNC) {
        m_nArrivalInterface = 0;
        return Fail(kErrMsgSize);
    }
    return static_cast<int>(got);
}

void AsyncSocket::Close() {
    if (m_hSocket == kNoSocket)
        return;
    if (m_nEvents & FD_READ)
        m_host.Unwatch(m_hSocket);
    ::close(static_cast<int>(m_hSocket));
    m_hSocket = kNoSocket;
    m_nEvents = 0;
    m_bArmed = false;
}

int AsyncSocket::GetLastError() {
    return t_lastError;
}

void AsyncSocket::SetLastError(int error) {
    t_lastError = error;
}

unsigned AsyncSocket::LocalPort() const {
    if (m_hSocket == kNoSocket)
        return 0;
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (::getsockname(m_hSocket, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return 0;
    return ntohs(local.sin_port);
}

// The host saw the handle readable. Announce one datagram of at least one
// byte, then keep quiet until it has been received: a level-triggered loop
// would otherwise call again and again while it waits.
void AsyncSocket::HostReadable() {
    if (m_hSocket == kNoSocket || !(m_nEvents & FD_READ))
        return;
    for (int empties = 0; empties < kMaxEmptyPerNotification; ++empties) {
        unsigned char probe = 0;
        const ssize_t waiting = ::recv(m_hSocket, &probe, 1, MSG_PEEK | MSG_TRUNC);
        if (waiting < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            if (error == EAGAIN || error == EWOULDBLOCK)
                return;  // nothing after all
            // The socket reports an error; the error is consumed by this call,
            // so the watch stays on and later datagrams are still announced.
            OnReadable(error);
            return;
        }
        if (waiting > 0) {
            m_host.EnableWatch(m_hSocket, false);
            m_bArmed = false;
            OnReadable(0);  // may receive, close, or even destroy this object
            return;
        }
        // An empty datagram: take it off the queue unannounced.
        ::recv(m_hSocket, &probe, 1, 0);
    }
}
