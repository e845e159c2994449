/*
 * Gives callers start times on one shared timeline under the mutex, then lets each sleep with the
 * mutex released.
 */
#include "RequestPacer.h"

#include <algorithm>
#include <thread>

bool RequestPacer::Wait(int count, const std::function<bool()>& stopped) {
    if (stopped())
        return false;
    if (m_interval.count() == 0 || count <= 0)
        return true;
    Clock::time_point start;
    {
        const std::lock_guard lock(m_mutex);
        // Idle time earns no burst, as start is never in the past; a count of 3 moves m_next three
        // intervals on.
        start = std::max(Clock::now(), m_next);
        m_next = start + m_interval * count;
    }
    for (Clock::time_point now = Clock::now(); now < start; now = Clock::now()) {
        std::this_thread::sleep_for(std::min<Clock::duration>(start - now, kStopCheck));
        if (stopped())
            return false;
    }
    return !stopped();
}
