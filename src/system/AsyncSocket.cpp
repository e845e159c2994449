#include "system/AsyncSocket.h"

#include <cstdint>
#include <string>
#include <utility>

#include "framework/Host.h"
#include "system/SocketCalls.h"

// The socket layer on every system: the checks before each call, the errors
// it reports, the readable notification and the empty and too-long datagram
// rules. The system calls themselves are SocketCalls (BSD sockets, or
// Windows Sockets 1.1), together with the few members where the systems
// differ (the interface options) and the values of the option and error
// constants.

namespace {

thread_local int t_lastError = 0;
bool g_failStarts = false;

// Empty datagrams discarded in one notification before the loop gets control
// back; a flood of them must not keep the thread from its other events.
constexpr int kMaxEmptyPerNotification = 64;

void Record(int error) {
    t_lastError = error;
    SocketCalls::NoteLastError(error);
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

std::uint16_t PortOf(unsigned port) {
    return static_cast<std::uint16_t>(port & 0xFFFFu);
}

}  // namespace

bool SocketLayer::Start() {
    if (g_failStarts)
        return false;
    return SocketCalls::Start();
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
        return Refuse(SocketCalls::kErrInvalidArgument);  // one socket per object
    std::uint32_t local = 0;  // any address: 0.0.0.0 reads the same in either byte order
    if (address && !SocketCalls::ParseDotted(address, local))
        return Refuse(SocketCalls::kErrInvalidArgument);
    int error = 0;
    const SocketHandle s = SocketCalls::OpenBound(local, PortOf(port), error);
    if (s == kNoSocket)
        return Refuse(error);
    m_hSocket = s;
    m_nEvents = 0;
    m_bArmed = false;
    return AsyncSelect(events);
}

bool AsyncSocket::SetSockOpt(int option, const void* value, int length, int level) {
    if (m_hSocket == kNoSocket)
        return Refuse(SocketCalls::kErrNotSocket);
    if (length < 0)
        return Refuse(SocketCalls::kErrInvalidArgument);
    int error = 0;
    if (!SocketCalls::SetOption(m_hSocket, level, option, value, length, error))
        return Refuse(error);
    return true;
}

// The option takes the interface's address (an in_addr: four bytes in network
// byte order). An empty text is no address on any system, though an old
// inet_addr reads it as 0.0.0.0.
bool AsyncSocket::SetMulticastInterface(const std::string& address) {
    std::uint32_t interfaceAddress = 0;
    const bool parsed = SocketCalls::ParseDotted(address.c_str(), interfaceAddress);
    if (!parsed || address.empty())
        return Refuse(SocketCalls::kErrInvalidArgument);
    return SetSockOpt(SocketCalls::kIpMulticastIf, &interfaceAddress, sizeof interfaceAddress,
                      kIpProtoIp);
}

bool AsyncSocket::AsyncSelect(unsigned events) {
    if (m_hSocket == kNoSocket)
        return Refuse(SocketCalls::kErrNotSocket);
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
        return Fail(SocketCalls::kErrNotSocket);
    if (len < 0)
        return Fail(SocketCalls::kErrInvalidArgument);
    std::uint32_t to = 0;
    if (!SocketCalls::Resolve(host, to))
        return Fail(kErrInvalid);
    int error = 0;
    const int sent = SocketCalls::SendTo(m_hSocket, buf, len, flags, to, PortOf(port), error);
    if (sent < 0)
        return Fail(error);
    return sent;
}

int AsyncSocket::ReceiveFrom(void* buf, int len, std::string& senderAddress, unsigned& senderPort,
                             int flags) {
    if (m_hSocket == kNoSocket)
        return Fail(SocketCalls::kErrNotSocket);
    // A receive answers the last notification: the next one may come.
    if ((m_nEvents & FD_READ) && !m_bArmed) {
        m_host.EnableWatch(m_hSocket, true);
        m_bArmed = true;
    }
    if (len < 0)
        return Fail(SocketCalls::kErrInvalidArgument);

    m_nArrivalInterface = 0;
    SocketCalls::Received got = SocketCalls::Receive(m_hSocket, buf, len, flags);
    if (got.length < 0 && !got.truncated)
        return Fail(got.error);
    senderAddress = std::move(got.senderAddress);
    senderPort = got.senderPort;
    // Only the first len bytes were kept and the rest is gone: the receive
    // counts as failed so that nobody takes a cut reply as whole.
    if (got.truncated)
        return Fail(kErrMsgSize);
    m_nArrivalInterface = got.arrivalInterface;
    return got.length;
}

void AsyncSocket::Close() {
    if (m_hSocket == kNoSocket)
        return;
    if (m_nEvents & FD_READ)
        m_host.Unwatch(m_hSocket);
    SocketCalls::Close(m_hSocket);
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
    return SocketCalls::LocalPort(m_hSocket);
}

// The host saw the socket readable. Announce one datagram of at least one
// byte, then keep quiet until it has been received: a level-triggered loop
// would otherwise call again and again while it waits. Empty datagrams in
// front of it are taken off the queue unannounced.
void AsyncSocket::HostReadable() {
    if (m_hSocket == kNoSocket || !(m_nEvents & FD_READ))
        return;
    for (int empties = 0; empties < kMaxEmptyPerNotification; ++empties) {
        int error = 0;
        switch (SocketCalls::Peek(m_hSocket, error)) {
            case SocketCalls::Waiting::Interrupted:
                continue;
            case SocketCalls::Waiting::Nothing:
                return;  // nothing after all
            case SocketCalls::Waiting::Error:
                // The socket reports an error (an ICMP answer to an earlier send,
                // for one); the peek consumed it, so the watch stays on and later
                // datagrams are still announced.
                OnReadable(error);
                return;
            case SocketCalls::Waiting::Datagram:
                m_host.EnableWatch(m_hSocket, false);
                m_bArmed = false;
                OnReadable(0);  // may receive, close, or even destroy this object
                return;
            case SocketCalls::Waiting::Empty:
                break;
        }
        SocketCalls::Discard(m_hSocket);
    }
}
