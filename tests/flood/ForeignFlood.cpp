#include "ForeignFlood.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/ReplyDatagram.h"

namespace {

const Bytes kTypedMac{0x00, 0x40, 0x96, 0x0a, 0x0b, 0x0c};
// Bytes waiting at the port above which the sender pauses.
constexpr std::size_t kMaxWaiting = 32 * 1024;
constexpr std::size_t kCheckEvery = 8;

// A reply of the device mac with the address 10.0.0.ipLast, length bytes in
// all (padded with 0x5A).
Bytes Reply(const Bytes& mac, std::uint8_t kind, std::size_t length, std::uint8_t ipLast) {
    return ReplyDatagram({.kind = kind,
                          .requesterMac = mac,
                          .deviceMac = mac,
                          .ip = {10, 0, 0, ipLast},
                          .length = length,
                          .fill = 0x5A});
}

}  // namespace

ForeignFlood::ForeignFlood(unsigned port) : m_port(port) {}

const std::vector<ForeignFlood::Bytes>& ForeignFlood::Datagrams() {
    static const std::vector<Bytes> datagrams = [] {
        std::vector<Bytes> all;
        for (std::uint8_t last = 0x0d; last < 0x12; ++last) {
            const Bytes other{0x00, 0x40, 0x96, 0x0a, 0x0b, last};
            all.push_back(Reply(other, 0x40, 42, last));  // other devices
            all.push_back(Reply(other, 0x42, 42, last));  // another kind
        }
        all.push_back(Reply(kTypedMac, 0x40, 41, 99));    // one byte short of the address
        all.push_back(Reply(kTypedMac, 0x40, 16, 99));    // the MAC field alone
        all.push_back(Bytes{0x00, 0x11, 0x40});           // three bytes
        all.push_back(Bytes{});                           // empty
        all.push_back(Reply(kTypedMac, 0x40, 2049, 99));  // one byte too long
        all.push_back(Reply(kTypedMac, 0x42, 3000, 98));  // far too long
        return all;
    }();
    return datagrams;
}

void ForeignFlood::SendOne(const Bytes& datagram) {
    m_peer.Send(m_port, datagram);
    ++m_sent;
}

void ForeignFlood::Send(std::size_t count, const std::atomic<bool>* stop) {
    const std::vector<Bytes>& all = Datagrams();
    for (std::size_t i = 0; i < count; ++i) {
        if (i % kCheckEvery == 0) {
            while (QueueOf(m_port).waiting > kMaxWaiting) {
                if (stop && stop->load())
                    return;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        SendOne(all[i % all.size()]);
    }
}

ForeignFlood::Queue ForeignFlood::QueueOf(unsigned port) {
    // sl local_address rem_address st tx_queue:rx_queue tr:when retrnsmt uid
    // timeout inode ref pointer drops
    std::ifstream in("/proc/net/udp");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string sl, local, remote, st, queues, timer, retransmits, uid, timeout, inode, ref,
            pointer;
        std::size_t drops = 0;
        fields >> sl >> local >> remote >> st >> queues >> timer >> retransmits >> uid >> timeout >>
            inode >> ref >> pointer >> drops;
        const std::size_t colon = local.find(':');
        if (colon == std::string::npos || std::stoul(local.substr(colon + 1), nullptr, 16) != port)
            continue;
        Queue queue;
        queue.waiting = std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
        queue.drops = drops;
        return queue;
    }
    return {};
}
