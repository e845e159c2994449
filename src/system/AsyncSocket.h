#pragma once

#include <cstdint>
#include <string>

#include "framework/Host.h"

// Starting the socket layer. On POSIX there is nothing to start; a test can
// make the start fail, as a layer of another version would.
class SocketLayer {
public:
    // Starts the layer once; a later call finds it started and succeeds.
    static bool Start();
    static void FailStartsForTesting(bool fail);
};

// A datagram socket over BSD sockets whose readable notification is delivered
// through the host, on the host's thread:
//  - once per waiting datagram of at least one byte, in order of arrival;
//  - after a notification the next one comes only once a receive was made;
//  - an empty datagram is read and discarded here, never announced;
//  - nothing after Close().
// Error numbers are the platform's own (errno on POSIX, WSAGetLastError on
// Windows).
class AsyncSocket {
public:
    // Notification kinds, as the platform numbers them. Only the readable
    // notification is delivered; FD_ALL_EVENTS keeps the platform's mask of
    // every kind, which is what a socket registers for unless it asks less.
    enum : unsigned { FD_READ = 0x01, FD_ALL_EVENTS = 0x3F };
    // Option levels and names, and error numbers, of this platform.
    static const int kSolSocket;
    static const int kSoBroadcast;
    static const int kIpProtoIp;
    static const int kIpMulticastTtl;
    static const int kErrWouldBlock;
    static const int kErrMsgSize;
    static const int kErrInvalid;  // a destination that is no address and no known host

    explicit AsyncSocket(Host& host);
    virtual ~AsyncSocket();
    AsyncSocket(const AsyncSocket&) = delete;
    AsyncSocket& operator=(const AsyncSocket&) = delete;

    // An IPv4 datagram socket bound to the address (any when null) and port
    // (0: one the system chooses), registered for the given notifications.
    // When binding fails the socket is closed again and the bind's error stays
    // the last error.
    bool Create(unsigned port = 0, unsigned events = FD_ALL_EVENTS, const char* address = nullptr);
    bool SetSockOpt(int option, const void* value, int length, int level);
    // Multicasts leave by the interface holding this dotted IPv4 address
    // (IP_MULTICAST_IF).
    bool SetMulticastInterface(const std::string& address);
    // Unicasts leave by the interface of this index, a destination that no
    // route leads to counting as on its link; 0 leaves it to the routes.
    bool SetUnicastInterface(unsigned index);
    // From now on each receive notes the interface its datagram came in by
    // (LastArrivalInterface).
    bool NoteArrivalInterface();
    // Whether this platform can steer unicasts by interface and note the
    // arrival interface. Where it cannot (Windows Sockets 1.1), the two
    // calls above succeed doing nothing, SetUnicastInterface refuses any
    // index but 0, LastArrivalInterface stays 0, and unicasts follow the
    // routes.
    static bool InterfaceNotesAvailable();
    // Keeps only the given notification kinds.
    bool AsyncSelect(unsigned events);
    // Sends to a dotted IPv4 address or a host name; only the low 16 bits of
    // the port count. Gives the bytes sent, or -1 with the last error set.
    int SendTo(const void* buf, int len, unsigned port, const std::string& host, int flags = 0);
    // Reads one datagram. Gives its length, or -1 with the last error set; a
    // datagram longer than len leaves its first len bytes and fails with
    // kErrMsgSize. The sender's dotted address and port are given back.
    int ReceiveFrom(void* buf, int len, std::string& senderAddress, unsigned& senderPort,
                    int flags = 0);
    virtual void Close();

    // The last socket error of this thread.
    static int GetLastError();
    static void SetLastError(int error);

    // The index of the interface the last datagram received came in by; 0
    // when the last receive failed or the socket does not note it
    // (NoteArrivalInterface). Kept after Close, for the next socket to use.
    unsigned LastArrivalInterface() const { return m_nArrivalInterface; }

    SocketHandle Handle() const { return m_hSocket; }
    // The local port the socket is bound to, 0 without a socket.
    unsigned LocalPort() const;

protected:
    // A datagram waits (error 0), or the socket reports an error.
    virtual void OnReadable(int errorCode) { (void)errorCode; }

private:
    void HostReadable();

    Host& m_host;
    SocketHandle m_hSocket = kNoSocket;
    unsigned m_nEvents = 0;
    bool m_bArmed = false;
    unsigned m_nArrivalInterface = 0;
};
