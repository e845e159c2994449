#include "platform/AsyncSocket.h"

#include <cstring>

#include "platform/Host.h"

// Last, after every header of ours (see the header).
#include "platform/win32/WinApi.h"

// Windows Sockets 1.1 implementation of the socket layer, the twin of
// ../AsyncSocket.cpp: the same rules for the readable notification, empty
// datagrams and truncation, with the error numbers of Windows Sockets. The
// host watches the socket (the window host through WSAAsyncSelect to its
// notification window, the headless host through select).

namespace {

thread_local int t_lastError = 0;
bool g_started = false;
bool g_failStarts = false;

// Empty datagrams discarded in one notification before the loop gets control
// back; a flood of them must not keep the thread from its other events.
constexpr int kMaxEmptyPerNotification = 64;

SOCKET Native(SocketHandle s) {
    return static_cast<SOCKET>(s);
}

void Record(int error) {
    t_lastError = error;
    WSASetLastError(error);
}

// Failure of a call that gives a count (-1) or a yes/no (false).
int Fail(int error) {
    Record(error);
    return -1;
}

bool Refuse(int error) {
    Record(error);
    return false;
}

// The destination's address: a dotted address, else the first IPv4 address
// of the host name. False when it is neither. An empty text would name this
// machine to gethostbyname; it names nothing here, as on POSIX.
bool Resolve(const std::string& host, in_addr& out) {
    if (host.empty() || host.find('\0') != std::string::npos)
        return false;
    const unsigned long address = inet_addr(host.c_str());
    if (address != INADDR_NONE) {
        out.s_addr = address;
        return true;
    }
    const hostent* entry = gethostbyname(host.c_str());
    if (!entry || entry->h_addrtype != AF_INET || entry->h_length != 4 || !entry->h_addr_list ||
        !entry->h_addr_list[0])
        return false;
    std::memcpy(&out, entry->h_addr_list[0], 4);
    return true;
}

void SenderOf(const sockaddr_in& from, int fromLength, std::string& address, unsigned& port) {
    if (fromLength >= static_cast<int>(sizeof from) && from.sin_family == AF_INET) {
        const char* text = inet_ntoa(from.sin_addr);
        address = text ? text : "";
        port = ntohs(from.sin_port);
    } else {
        address.clear();
        port = 0;
    }
}

}  // namespace

const int AsyncSocket::kSolSocket = SOL_SOCKET;
const int AsyncSocket::kSoBroadcast = SO_BROADCAST;
const int AsyncSocket::kIpProtoIp = IPPROTO_IP;
const int AsyncSocket::kIpMulticastTtl = IP_MULTICAST_TTL;  // 3 in Windows Sockets 1.1
const int AsyncSocket::kErrWouldBlock = WSAEWOULDBLOCK;
const int AsyncSocket::kErrMsgSize = WSAEMSGSIZE;
const int AsyncSocket::kErrInvalid = WSAEINVAL;

// Version 1.1 exactly; a layer that grants another version is released again.
// Once started, the layer stays up until the program exits.
bool SocketLayer::Start() {
    if (g_failStarts)
        return false;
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

void SocketLayer::FailStartsForTesting(bool fail) {
    g_failStarts = fail;
}

AsyncSocket::AsyncSocket(Host& host) : m_host(host) {}

AsyncSocket::~AsyncSocket() {
    AsyncSocket::Close();
}

bool AsyncSocket::Create(unsigned port, unsigned events, const char* address) {
    if (m_hSocket != kNoSocket)
        return Refuse(WSAEINVAL);  // one socket per object
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<u_short>(port & 0xFFFFu));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (address) {
        local.sin_addr.s_addr = inet_addr(address);
        if (local.sin_addr.s_addr == INADDR_NONE)
            return Refuse(WSAEINVAL);
    }

    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET)
        return Refuse(WSAGetLastError());
    // Not handed down to child processes, and never blocking: a watch may
    // be select-based, and a receive with nothing waiting must say so.
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0 ||
        ::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int error = WSAGetLastError();
        closesocket(s);
        return Refuse(error);
    }
    m_hSocket = static_cast<SocketHandle>(s);
    m_nEvents = 0;
    m_bArmed = false;
    return AsyncSelect(events);
}

bool AsyncSocket::SetSockOpt(int option, const void* value, int length, int level) {
    if (m_hSocket == kNoSocket)
        return Refuse(WSAENOTSOCK);
    if (length < 0)
        return Refuse(WSAEINVAL);
    if (::setsockopt(Native(m_hSocket), level, option, static_cast<const char*>(value), length) ==
        SOCKET_ERROR)
        return Refuse(WSAGetLastError());
    return true;
}

// IP_MULTICAST_IF is 2 in Windows Sockets 1.1 (winsock.h), and takes the
// interface's address as an in_addr.
bool AsyncSocket::SetMulticastInterface(const std::string& address) {
    in_addr interfaceAddress{};
    interfaceAddress.s_addr = inet_addr(address.c_str());
    if (address.empty() || interfaceAddress.s_addr == INADDR_NONE)
        return Refuse(WSAEINVAL);
    return SetSockOpt(IP_MULTICAST_IF, &interfaceAddress, sizeof interfaceAddress, IPPROTO_IP);
}

// Windows Sockets 1.1 has no option to steer a unicast by interface nor to
// tell which interface a datagram came in by: unicasts follow the routes.
bool AsyncSocket::SetUnicastInterface(unsigned index) {
    if (m_hSocket == kNoSocket)
        return Refuse(WSAENOTSOCK);
    if (index != 0)
        return Refuse(WSAENOPROTOOPT);
    return true;
}

bool AsyncSocket::NoteArrivalInterface() {
    if (m_hSocket == kNoSocket)
        return Refuse(WSAENOTSOCK);
    return true;
}

bool AsyncSocket::InterfaceNotesAvailable() {
    return false;
}

bool AsyncSocket::AsyncSelect(unsigned events) {
    if (m_hSocket == kNoSocket)
        return Refuse(WSAENOTSOCK);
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
        return Fail(WSAENOTSOCK);
    if (len < 0)
        return Fail(WSAEINVAL);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(port & 0xFFFFu));
    if (!Resolve(host, to.sin_addr))
        return Fail(kErrInvalid);
    const int sent = ::sendto(Native(m_hSocket), static_cast<const char*>(buf), len, flags,
                              reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent == SOCKET_ERROR)
        return Fail(WSAGetLastError());
    return sent;
}

int AsyncSocket::ReceiveFrom(void* buf, int len, std::string& senderAddress, unsigned& senderPort,
                             int flags) {
    if (m_hSocket == kNoSocket)
        return Fail(WSAENOTSOCK);
    // A receive answers the last notification: the next one may come.
    if ((m_nEvents & FD_READ) && !m_bArmed) {
        m_host.EnableWatch(m_hSocket, true);
        m_bArmed = true;
    }
    if (len < 0)
        return Fail(WSAEINVAL);

    sockaddr_in from{};
    int fromLength = sizeof from;
    const int got = ::recvfrom(Native(m_hSocket), static_cast<char*>(buf), len, flags,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        // A longer datagram leaves its first len bytes and the rest is gone;
        // the receive counts as failed so that nobody takes a cut reply as
        // whole.
        if (error == WSAEMSGSIZE)
            SenderOf(from, fromLength, senderAddress, senderPort);
        return Fail(error);
    }
    SenderOf(from, fromLength, senderAddress, senderPort);
    return got;
}

void AsyncSocket::Close() {
    if (m_hSocket == kNoSocket)
        return;
    if (m_nEvents & FD_READ)
        m_host.Unwatch(m_hSocket);
    closesocket(Native(m_hSocket));
    m_hSocket = kNoSocket;
    m_nEvents = 0;
    m_bArmed = false;
}

int AsyncSocket::GetLastError() {
    return t_lastError;
}

void AsyncSocket::SetLastError(int error) {
    Record(error);
}

unsigned AsyncSocket::LocalPort() const {
    if (m_hSocket == kNoSocket)
        return 0;
    sockaddr_in local{};
    int size = sizeof local;
    if (::getsockname(Native(m_hSocket), reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return 0;
    return ntohs(local.sin_port);
}

// The host saw the socket readable. Announce one datagram of at least one
// byte, then keep quiet until it has been received. A one-byte peek tells the
// three cases apart: a datagram of one byte or more (1, or WSAEMSGSIZE for a
// longer one), an empty datagram (0), nothing (WSAEWOULDBLOCK). Each receive,
// the peek too, lets Windows Sockets post the next notification while data
// waits, so datagrams behind the empty ones are announced in turn.
void AsyncSocket::HostReadable() {
    if (m_hSocket == kNoSocket || !(m_nEvents & FD_READ))
        return;
    for (int empties = 0; empties < kMaxEmptyPerNotification; ++empties) {
        char probe = 0;
        int waiting = ::recv(Native(m_hSocket), &probe, 1, MSG_PEEK);
        if (waiting == SOCKET_ERROR) {
            const int error = WSAGetLastError();
            if (error == WSAEWOULDBLOCK)
                return;  // nothing after all
            if (error != WSAEMSGSIZE) {
                // The socket reports an error (an ICMP answer to an earlier
                // send, for one); the call consumed it, so the watch stays
                // on and later datagrams are still announced.
                OnReadable(error);
                return;
            }
            waiting = 1;
        }
        if (waiting > 0) {
            m_host.EnableWatch(m_hSocket, false);
            m_bArmed = false;
            OnReadable(0);  // may receive, close, or even destroy this object
            return;
        }
        // An empty datagram: take it off the queue unannounced.
        ::recv(Native(m_hSocket), &probe, 1, 0);
    }
}
