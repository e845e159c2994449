#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <vector>

#include "DatagramLog.h"
#include "DeviceSimulator.h"
#include "UdpEndpoint.h"

namespace devicesim {

// Waits for datagrams on the endpoints, logs each, lets the simulator act on
// it and sends its answer after the configured delay, until SIGTERM or SIGINT.
class EventLoop {
public:
    EventLoop(DeviceSimulator& simulator, std::vector<std::unique_ptr<UdpEndpoint>>& endpoints,
              DatagramLog& log, unsigned delayMs);

    // Blocks SIGTERM and SIGINT to take them in the loop; call before Run.
    bool CatchStopSignals(std::string& error);
    // Gives 0 after a stop signal, 1 when waiting itself failed.
    int Run();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

private:
    void ReadAll(UdpEndpoint& endpoint);
    void SendDue();
    UdpEndpoint* EndpointOn(std::uint16_t port);

    DeviceSimulator& m_simulator;
    std::vector<std::unique_ptr<UdpEndpoint>>& m_endpoints;
    DatagramLog& m_log;
    unsigned m_delayMs;
    int m_signalFd = -1;
    struct Pending {
        std::chrono::steady_clock::time_point due;
        Answer answer;
    };
    std::deque<Pending> m_pending;  // in the order they fall due
};

}  // namespace devicesim
