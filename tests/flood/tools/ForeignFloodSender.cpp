// zerant-foreign-flood PORT SECONDS: for SECONDS, sends datagrams that answer
// no lookup of 00-40-96-0a-0b-0c or 00-40-96-0a-0b-0d to 127.0.0.1:PORT: the
// 42-byte lookup reply of another device (00-40-96-0a-0b-0e), and 1500 bytes
// of junk, in turn. It keeps up to a few kilobytes waiting at the port, so
// that the receiver always has a datagram to read and the kernel drops none;
// then prints how many it sent. The end-to-end run of the Windows window
// floods the window's port with it (scripts/e2e-windows.sh); inside a private
// network namespace only.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "flood/ForeignFlood.h"
#include "support/PrivateNetwork.h"
#include "support/ReplyDatagram.h"
#include "support/UdpPeer.h"

int main(int argc, char** argv) {
    ExitUnlessInPrivateNetwork("zerant-foreign-flood");
    if (argc != 3) {
        std::fprintf(stderr, "usage: zerant-foreign-flood PORT SECONDS\n");
        return 2;
    }
    const unsigned long port = std::strtoul(argv[1], nullptr, 10);
    if (port == 0 || port > 65535) {
        std::fprintf(stderr, "zerant-foreign-flood: no port from 1 to 65535: '%s'\n", argv[1]);
        return 2;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    const Bytes other{0x00, 0x40, 0x96, 0x0a, 0x0b, 0x0e};
    const Bytes datagrams[] = {
        ReplyDatagram(
            {.kind = 0x40, .requesterMac = other, .deviceMac = other, .ip = {10, 0, 0, 14}}),
        Bytes(1500, 0xA5),
    };
    constexpr std::size_t kMaxWaiting = 8 * 1024;
    UdpPeer peer;
    const auto to = static_cast<unsigned>(port);
    unsigned long sent = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (ForeignFlood::QueueOf(to).waiting > kMaxWaiting) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            continue;
        }
        for (int i = 0; i < 4; ++i)
            peer.Send(to, datagrams[sent++ % 2]);
    }
    std::printf("%lu\n", sent);
    return 0;
}
