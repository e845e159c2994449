// The batch's request pacer: requests leave at least one interval apart, a
// caller's several requests take one place each, whichever threads ask.
// Only lower bounds are checked; how fast it goes is the benchmarks' matter.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "RequestPacer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kInterval = 20ms;
const auto kNeverStops = [] { return false; };

TEST(RequestPacer, ThreadsLeaveOneIntervalApart) {
    RequestPacer pacer(kInterval);
    std::mutex mutex;
    std::vector<Clock::time_point> left;
    const Clock::time_point before = Clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            pacer.Wait(1, kNeverStops);
            const Clock::time_point now = Clock::now();
            const std::lock_guard lock(mutex);
            left.push_back(now);
        });
    }
    for (std::thread& t : threads)
        t.join();
    std::sort(left.begin(), left.end());
    ASSERT_EQ(left.size(), 8u);
    // The k-th request to leave had k places before it.
    for (std::size_t k = 0; k < left.size(); ++k)
        EXPECT_GE(left[k] - before, kInterval * static_cast<int>(k)) << "request " << k;
}

TEST(RequestPacer, SeveralRequestsTakeAPlaceEach) {
    RequestPacer pacer(kInterval);
    const Clock::time_point before = Clock::now();
    pacer.Wait(2, kNeverStops);  // a SET IP and lookup pair
    pacer.Wait(1, kNeverStops);
    EXPECT_GE(Clock::now() - before, 2 * kInterval);
    pacer.Wait(3, kNeverStops);
    pacer.Wait(1, kNeverStops);
    EXPECT_GE(Clock::now() - before, 6 * kInterval);
}

}  // namespace
