// Receive rate of the endpoint's whole path (host notification, OnReadable,
// DoReceive into the reply half) against a bare non-blocking recvfrom loop,
// both fed the same flood of small datagrams from a sender thread over
// loopback. Prints each round and the ratio of the median rates.
//
// Run inside a private network namespace: scripts/netns-run bench_endpoint_receive [COUNT]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "framework/Application.h"
#include "headless/HeadlessHost.h"
#include "net/CDeviceSocket.h"
#include "net/ReplyReceiver.h"
#include "support/MemorySettings.h"
#include "support/PrivateNetwork.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kDatagramSize = 42;
constexpr int kRounds = 3;

// Sends `count` datagrams to 127.0.0.1:port as fast as the kernel takes them.
class Flood {
public:
    Flood(unsigned port, int count) {
        m_thread = std::thread([this, port, count] {
            const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(static_cast<std::uint16_t>(port));
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            unsigned char datagram[kDatagramSize] = {0, kDatagramSize};
            for (int i = 0; i < count; ++i) {
                ::sendto(fd, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&to),
                         sizeof to);
            }
            ::close(fd);
            done.store(true);
        });
    }
    ~Flood() { m_thread.join(); }

    std::atomic<bool> done{false};

private:
    std::thread m_thread;
};

struct Result {
    long received = 0;
    double seconds = 0;
    double Rate() const { return seconds > 0 ? received / seconds : 0; }
};

// The owner of the endpoint: one DoReceive per notification.
class Counter : public ReplyReceiver {
public:
    explicit Counter(CDeviceSocket& endpoint) : m_endpoint(endpoint) {}
    void OnReceiveReply() override {
        if (m_endpoint.DoReceive() == 0)
            ++received;
        last = Clock::now();
    }
    long received = 0;
    Clock::time_point last;

private:
    CDeviceSocket& m_endpoint;
};

Result MeasureEndpoint(int count) {
    HeadlessHost host;
    // A section that exists and holds no values: defaults, Debug off.
    MemorySettings settings;
    Application app(host, settings, "/opt/zerant/Zerant");
    CDeviceSocket endpoint(app, kDefaultUdpPort);
    unsigned char request[2048] = {};
    unsigned char reply[2048] = {};
    Counter counter(endpoint);
    endpoint.m_pOwner = &counter;
    endpoint.m_pSendBuf = request;
    endpoint.m_pRecvBuf = reply;
    endpoint.m_nRecvSize = sizeof reply;
    if (endpoint.CreateClient() != 0) {
        std::fprintf(stderr, "endpoint: cannot create the socket (%d)\n",
                     AsyncSocket::GetLastError());
        std::exit(1);
    }

    const auto start = Clock::now();
    counter.last = start;
    {
        Flood flood(endpoint.LocalPort(), count);
        // Runs until the sender is done and the queue has stayed empty a while.
        for (;;) {
            const bool finished = flood.done.load();
            if (host.PumpSockets(50) == 0 && finished)
                break;
        }
    }
    return {counter.received, std::chrono::duration<double>(counter.last - start).count()};
}

Result MeasureBareLoop(int count) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t size = sizeof local;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) {
        std::perror("bare loop: socket");
        std::exit(1);
    }
    unsigned char reply[2048];
    Result result;
    const auto start = Clock::now();
    auto last = start;
    {
        Flood flood(ntohs(local.sin_port), count);
        // Spins until the sender is done and nothing came for a while.
        for (;;) {
            const bool finished = flood.done.load();
            sockaddr_in from{};
            socklen_t fromSize = sizeof from;
            if (::recvfrom(fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from),
                           &fromSize) >= 0) {
                ++result.received;
                last = Clock::now();
            } else if (finished && Clock::now() - last > std::chrono::milliseconds(50)) {
                break;
            }
        }
    }
    ::close(fd);
    result.seconds = std::chrono::duration<double>(last - start).count();
    return result;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    ExitUnlessInPrivateNetwork(argv[0]);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200000;

    std::vector<double> endpointRates, bareRates;
    for (int round = 1; round <= kRounds; ++round) {
        const Result bare = MeasureBareLoop(count);
        const Result endpoint = MeasureEndpoint(count);
        bareRates.push_back(bare.Rate());
        endpointRates.push_back(endpoint.Rate());
        std::printf(
            "round %d: recvfrom loop %ld of %d in %.3f s (%.0f/s); "
            "endpoint %ld of %d in %.3f s (%.0f/s)\n",
            round, bare.received, count, bare.seconds, bare.Rate(), endpoint.received, count,
            endpoint.seconds, endpoint.Rate());
    }
    const double bare = Median(bareRates);
    const double endpoint = Median(endpointRates);
    std::printf("median rate: recvfrom loop %.0f/s, endpoint %.0f/s\n", bare, endpoint);
    std::printf("ratio endpoint/recvfrom loop: %.2f (goal >= 0.80)\n",
                bare > 0 ? endpoint / bare : 0.0);
    return 0;
}
