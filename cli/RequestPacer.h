#pragma once

#include <chrono>
#include <functional>
#include <mutex>

// Spaces the requests of a batch so that they leave no faster than a
// network and small devices take them: each caller reserves its requests'
// places, one interval each, and waits for the first. Places are given in
// the order asked for; an idle pacer gives the next one at once. Safe to
// call from several threads.
class RequestPacer {
public:
    explicit RequestPacer(std::chrono::microseconds interval) : m_interval(interval) {}

    // Waits until count requests may leave back to back; true then. A wait
    // looks at stopped every few milliseconds and gives false as soon as it
    // holds, so that a run told to stop sends nothing more, however long the
    // queue at the pacer is.
    bool Wait(int count, const std::function<bool()>& stopped);

    // The longest a stopped wait goes on before it sees stopped.
    static constexpr std::chrono::milliseconds kStopCheck{5};

private:
    using Clock = std::chrono::steady_clock;
    const std::chrono::microseconds m_interval;
    std::mutex m_mutex;
    Clock::time_point m_next{};
};
