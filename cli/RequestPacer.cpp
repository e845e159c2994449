#include "RequestPacer.h"

#include <thread>

void RequestPacer::Wait(int count) {
    if (m_interval.count() == 0 || count <= 0)
        return;
    Clock::time_point start;
    {
        const std::lock_guard lock(m_mutex);
        start = std::max(Clock::now(), m_next);
        m_next = start + m_interval * count;
    }
    std::this_thread::sleep_until(start);
}
