#include "EventLoop.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iterator>

namespace devicesim {

EventLoop::EventLoop(DeviceSimulator& simulator,
                     std::vector<std::unique_ptr<UdpEndpoint>>& endpoints, DatagramLog& log,
                     unsigned delayMs)
    : m_simulator(simulator), m_endpoints(endpoints), m_log(log), m_delayMs(delayMs) {}

EventLoop::~EventLoop() {
    if (m_signalFd >= 0)
        close(m_signalFd);
}

bool EventLoop::CatchStopSignals(std::string& error) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    if (sigprocmask(SIG_BLOCK, &stop, nullptr) != 0 ||
        (m_signalFd = signalfd(-1, &stop, SFD_CLOEXEC | SFD_NONBLOCK)) < 0) {
        error = std::string("signalfd: ") + std::strerror(errno);
        return false;
    }
    return true;
}

UdpEndpoint* EventLoop::EndpointOn(std::uint16_t port) {
    for (auto& endpoint : m_endpoints) {
        if (endpoint->Port() == port)
            return endpoint.get();
    }
    return nullptr;
}

void EventLoop::ReadAll(UdpEndpoint& endpoint) {
    Datagram datagram;
    std::string error;
    while (endpoint.Receive(datagram, error)) {
        m_log.Write(datagram);
        for (Answer& answer : m_simulator.Handle(datagram)) {
            const auto due = std::chrono::steady_clock::now() +
                             std::chrono::milliseconds(m_delayMs + answer.laterMs);
            // Kept in the order they fall due.
            auto at = m_pending.end();
            while (at != m_pending.begin() && std::prev(at)->due > due)
                --at;
            m_pending.insert(at, {due, std::move(answer)});
        }
    }
    if (!error.empty())
        std::fprintf(stderr, "zerant-devicesim: %s\n", error.c_str());
}

void EventLoop::SendDue() {
    const auto now = std::chrono::steady_clock::now();
    while (!m_pending.empty() && m_pending.front().due <= now) {
        const Answer& answer = m_pending.front().answer;
        std::string error;
        UdpEndpoint* endpoint = EndpointOn(answer.localPort);
        if (endpoint && !endpoint->Send(answer.to, answer.bytes, answer.from, error)) {
            std::fprintf(stderr, "zerant-devicesim: %s\n", error.c_str());
        }
        m_pending.pop_front();
    }
}

int EventLoop::Run() {
    std::vector<pollfd> watched;
    watched.push_back({m_signalFd, POLLIN, 0});
    for (auto& endpoint : m_endpoints)
        watched.push_back({endpoint->Fd(), POLLIN, 0});
    for (;;) {
        int timeoutMs = -1;
        if (!m_pending.empty()) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
                m_pending.front().due - std::chrono::steady_clock::now());
            timeoutMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count()));
        }
        if (poll(watched.data(), watched.size(), timeoutMs) < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "zerant-devicesim: poll: %s\n", std::strerror(errno));
            return 1;
        }
        if (watched[0].revents != 0) {
            signalfd_siginfo info{};
            if (read(m_signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                std::fprintf(stderr, "zerant-devicesim: stopping on signal %u\n", info.ssi_signo);
                return 0;
            }
        }
        for (std::size_t i = 1; i < watched.size(); ++i) {
            if (watched[i].revents != 0)
                ReadAll(*m_endpoints[i - 1]);
        }
        SendDue();
    }
}

}  // namespace devicesim
