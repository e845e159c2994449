#pragma once

#include <cstdint>
#include <string>

#include "framework/Host.h"

// The system calls under AsyncSocket, one set for BSD sockets
// (posix/SocketCalls.cpp) and one for Windows Sockets 1.1 (win32/SocketCalls.cpp).
// They call the system and translate its answers, nothing more: what the
// socket layer checks, which error it reports and how the readable
// notification behaves is decided once, in AsyncSocket.cpp. Addresses are
// IPv4 in network byte order, ports in host byte order; error numbers are
// the system's own.
namespace SocketCalls {

// Error numbers of this system.
extern const int kErrNotSocket;  // a call on an object that has no socket
extern const int kErrInvalidArgument;

// The option naming the interface that multicasts leave by (level IPPROTO_IP).
extern const int kIpMulticastIf;

// Starts the system's socket layer, once; true while it runs.
bool Start();

// Makes the error the system's own last socket error too, where the system
// keeps one.
void NoteLastError(int error);

// A dotted IPv4 address as this system reads one; false when the text is none.
bool ParseDotted(const char* text, std::uint32_t& address);

// The destination's address: a dotted address, else the first IPv4 address
// of the host name. False when it is neither.
bool Resolve(const std::string& host, std::uint32_t& address);

// A non-blocking datagram socket, not handed down to child processes, bound
// to the address and port. kNoSocket with the error when a step fails; a
// socket already opened is closed again.
SocketHandle OpenBound(std::uint32_t address, std::uint16_t port, int& error);

void Close(SocketHandle s);

// False with the error when the system refuses the option.
bool SetOption(SocketHandle s, int level, int option, const void* value, int length, int& error);

// The bytes sent, or -1 with the error.
int SendTo(SocketHandle s, const void* buf, int len, int flags, std::uint32_t address,
           std::uint16_t port, int& error);

// One datagram read into the caller's buffer.
struct Received {
    int length = -1;  // the bytes kept; -1 when the receive failed (error)
    int error = 0;
    // Longer than the buffer: its first bytes were kept and the rest is gone.
    // The sender is known even so.
    bool truncated = false;
    std::string senderAddress;  // dotted; empty with port 0 for a sender that is no IPv4 one
    unsigned senderPort = 0;
    unsigned arrivalInterface = 0;  // 0 when it was not noted
};
Received Receive(SocketHandle s, void* buf, int len, int flags);

// What a one-byte peek finds waiting.
enum class Waiting {
    Nothing,      // no datagram
    Empty,        // a datagram of no bytes
    Datagram,     // a datagram of one byte or more
    Error,        // the socket reports an error, given back (and consumed)
    Interrupted,  // a signal came first; nothing was decided
};
Waiting Peek(SocketHandle s, int& error);

// Takes the first datagram off the queue, unread.
void Discard(SocketHandle s);

// The local port the socket is bound to; 0 when the system cannot tell.
unsigned LocalPort(SocketHandle s);

}  // namespace SocketCalls
