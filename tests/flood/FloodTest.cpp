// 100,000 datagrams that are no reply for the typed MAC, around the one that
// is: the exchange completes with the right address, time-outs stay on their
// tick, the timer keeps ticking and memory stays flat.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "ForeignFlood.h"
#include "ResidentMemory.h"
#include "ZerantWindow.h"
#include "support/DeviceSim.h"
#include "support/NoMoreDescriptors.h"
#include "support/PrivateNetwork.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kRequestPort = 3456;
constexpr std::size_t kFlood = 100000;

struct RoundResult {
    bool completed = false;
    std::size_t sentBeforeAction = 0;
    std::size_t sentAtMatch = 0;
    long longestTickGapMs = 0;
    std::size_t ticks = 0;
};

// One lookup in real time while kFlood foreign datagrams arrive: half of
// them before the action, half after; the emulator answers at once, so its
// reply waits in the queue among them.
RoundResult FloodedLookup(ZerantWindow& win, ForeignFlood& flood) {
    RoundResult result;
    std::atomic<bool> stop{false};
    const std::size_t start = flood.Sent();
    std::thread sender([&] { flood.Send(kFlood, &stop); });

    bool acted = false;
    std::uint32_t lastCount = win.dlg->m_nTickCount;
    Clock::time_point lastTick = Clock::now();
    const bool done = win.host.RunUntil(
        [&] {
            const auto now = Clock::now();
            if (win.dlg->m_nTickCount != lastCount) {
                lastCount = win.dlg->m_nTickCount;
                const long gap =
                    std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTick).count();
                result.longestTickGapMs = std::max(result.longestTickGapMs, gap);
                lastTick = now;
                ++result.ticks;
            }
            const std::size_t sent = flood.Sent() - start;
            if (!acted && sent >= kFlood / 2) {
                acted = true;
                result.sentBeforeAction = sent;
                win.Lookup();
            }
            if (acted && !result.completed && win.dlg->m_nState == CZerantDlg::kIdle) {
                result.completed = true;
                result.sentAtMatch = sent;
            }
            return sent == kFlood && result.completed &&
                   ForeignFlood::QueueOf(win.EndpointPort()).waiting == 0;
        },
        60000);
    stop = true;
    sender.join();
    if (!done)
        result.completed = false;
    return result;
}

class Flood : public ::testing::Test {
protected:
    void SetUp() override {
        ZERANT_REQUIRE_PRIVATE_NETWORK();
        sim = std::make_unique<DeviceSim>(
            std::vector<std::string>{"--device", std::string(ZerantWindow::kMac) + "=127.0.0.7",
                                     "--port", std::to_string(kRequestPort)});
        ASSERT_TRUE(sim->Started()) << sim->Failure();
        win = std::make_unique<ZerantWindow>(kRequestPort, 0);
        win->host.realTime = true;
        // A first lookup creates the endpoint's socket, so its port is known.
        win->Lookup();
        ASSERT_TRUE(
            win->host.RunUntil([&] { return win->dlg->m_nState == CZerantDlg::kIdle; }, 5000));
        ASSERT_EQ(win->Entry(IDC_IP_ADDRESS), "127.0.0.7");
        flood = std::make_unique<ForeignFlood>(win->EndpointPort());
    }

    std::unique_ptr<DeviceSim> sim;
    std::unique_ptr<ZerantWindow> win;
    std::unique_ptr<ForeignFlood> flood;
};

TEST_F(Flood, LookupCompletesAmongForeignDatagramsAndTicksKeepComing) {
    win->host.Type(win->w, IDC_IP_ADDRESS, "");
    const RoundResult r = FloodedLookup(*win, *flood);

    ASSERT_TRUE(r.completed);
    EXPECT_EQ(win->Entry(IDC_IP_ADDRESS), "127.0.0.7");
    EXPECT_TRUE(win->host.boxes.empty());
    EXPECT_TRUE(win->ActionEnabled());
    EXPECT_EQ(win->dlg->m_bWaiting, 0);
    // The reply came among the foreign datagrams, not after them all.
    EXPECT_LT(r.sentAtMatch, kFlood);
    EXPECT_EQ(ForeignFlood::QueueOf(win->EndpointPort()).drops, 0u);
    std::printf(
        "flood: %zu foreign datagrams, %zu before the action, %zu sent when the reply "
        "matched; %zu ticks, longest gap between ticks %ld ms\n",
        kFlood, r.sentBeforeAction, r.sentAtMatch, r.ticks, r.longestTickGapMs);
    RecordProperty("longest_tick_gap_ms", std::to_string(r.longestTickGapMs));
    // Loose: the timer is not starved by the flood.
    EXPECT_LT(r.longestTickGapMs, 1000);
}

TEST_F(Flood, ResidentMemoryDoesNotGrowFromFloodToFlood) {
    if (kSanitizedBuild)
        GTEST_SKIP() << "the sanitizer's allocator keeps freed memory in quarantine";
    ASSERT_TRUE(FloodedLookup(*win, *flood).completed);  // warm-up
    const std::size_t before = ResidentKb();
    for (int round = 0; round < 3; ++round)
        ASSERT_TRUE(FloodedLookup(*win, *flood).completed) << "round " << round;
    const std::size_t after = ResidentKb();
    std::printf("flood: VmRSS %zu kB after the first flood, %zu kB after three more\n", before,
                after);
    EXPECT_LT(after, before + 2048);
}

// Time-outs counted in ticks of the test: 1,000 foreign datagrams are read
// before each tick, and the time-out still comes on its own tick.
struct TickCase {
    const char* name;
    bool set;
    int timeoutTick;
    const char* message;
};

void PrintTo(const TickCase& c, std::ostream* os) {
    *os << c.name;
}

class FloodedTimeouts : public ::testing::TestWithParam<TickCase> {};

TEST_P(FloodedTimeouts, FireOnTheirTick) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    const TickCase& c = GetParam();
    ZerantWindow win(kRequestPort, 0);
    if (c.set)
        win.Set("127.0.0.7", "home");
    else
        win.Lookup();
    ForeignFlood flood(win.EndpointPort());
    const auto& all = ForeignFlood::Datagrams();

    int tick = 0;
    while (win.host.boxes.empty() && tick < c.timeoutTick + 5) {
        for (std::size_t i = 0; i < 1000; ++i) {
            flood.SendOne(all[i % all.size()]);
            if (i % 8 == 7) {
                while (win.host.PumpSockets(0) > 0) {
                }
            }
        }
        while (win.host.PumpSockets(0) > 0) {
        }
        win.host.Tick();
        ++tick;
    }
    EXPECT_EQ(tick, c.timeoutTick);
    ASSERT_EQ(win.host.boxes.size(), 1u);
    EXPECT_EQ(win.host.boxes[0].text, c.message);
    EXPECT_EQ(win.Entry(IDC_IP_ADDRESS), "");
    EXPECT_TRUE(win.ActionEnabled());
    EXPECT_EQ(ForeignFlood::QueueOf(win.EndpointPort()).drops, 0u);
}

INSTANTIATE_TEST_SUITE_P(Controller, FloodedTimeouts,
                         ::testing::Values(TickCase{"Lookup", false, 22, "Device does not answer"},
                                           TickCase{"SetIp", true, 42,
                                                    "Device does not answer for SET IP"}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
