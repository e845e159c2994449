// Faults on the way to the device: each exchange ends in its time-out
// message, after the endpoint's diagnostics when Debug is on, and the window
// is idle again.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "ZerantWindow.h"
#include "support/BoxTexts.h"
#include "support/DeviceSim.h"
#include "support/MulticastRoute.h"
#include "support/NoMoreDescriptors.h"
#include "support/PrivateNetwork.h"

namespace {

// The window sends to this port and the silent device listens on it, while the DeviceOnOtherPort
// case puts the device on 3999, where no request comes.
constexpr unsigned kRequestPort = 3456;

enum class Fault { SilentDevice, DeviceOnOtherPort, NoMulticastRoute, NoSocket };

// One row of the test. The set flag picks SET IP instead of a lookup, and with it the later
// time-out tick; boxes holds the complete texts in the order they must open.
struct FaultCase {
    const char* name;
    Fault fault;
    bool set;
    int debug;
    std::vector<std::string> boxes;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of FaultCase.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

// Appends the errno value in decimal; on Linux, EMFILE makes the text end in "error: 24".
std::string WithError(const char* text, int error) {
    return std::string(text) + std::to_string(error);
}

class Faults : public ::testing::TestWithParam<FaultCase> {
protected:
    // Runs even after a fatal assertion has ended the test body, so a removed route does not carry
    // over into the next test.
    void TearDown() override {
        if (m_routeRemoved) {
            RestoreMulticastRoute();
        }
    }

    void RemoveMulticastRoute() {
        // The leading :: is needed: without it the name finds this member function and not the
        // helper.
        const auto result = ::RemoveMulticastRoute();
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // Set after the assertion, so a failed removal leaves TearDown nothing to restore.
        m_routeRemoved = true;
    }

    bool m_routeRemoved = false;
};

TEST_P(Faults, EndInTheTimeOutMessage) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    const FaultCase& c = GetParam();
    if (kSanitizedBuild && c.fault == Fault::NoSocket)
        GTEST_SKIP() << "the sanitizer runtime needs free descriptors";
    const std::string device = std::string(ZerantWindow::kMac) + "=127.0.0.7";
    std::unique_ptr<DeviceSim> sim;
    if (c.fault == Fault::SilentDevice) {
        sim = std::make_unique<DeviceSim>(std::vector<std::string>{
            "--device", device, "--port", std::to_string(kRequestPort), "--silent"});
    } else if (c.fault == Fault::DeviceOnOtherPort) {
        sim = std::make_unique<DeviceSim>(
            std::vector<std::string>{"--device", device, "--port", "3999"});
    } else if (c.fault == Fault::NoMulticastRoute) {
        RemoveMulticastRoute();
    }
    // The route and descriptor faults run without a device, so sim is null for them.
    if (sim) {
        ASSERT_TRUE(sim->Started()) << sim->Failure();
    }

    // Built before descriptors run out, because the constructor has to write and read a settings
    // file.
    ZerantWindow win(kRequestPort, c.debug);
    {
        // The inner block ends the shortage right after the action, before the ticks and the
        // checks below.
        std::unique_ptr<NoMoreDescriptors> limit;
        if (c.fault == Fault::NoSocket)
            limit = std::make_unique<NoMoreDescriptors>();
        if (c.set)
            win.Set("127.0.0.7", "home");
        else
            win.Lookup();
    }
    // The loop runs 20 ticks past the time-out, to tick 62 for SET IP and 42 for a lookup, so a
    // box that opens late or twice fails too.
    const int timeoutTick = c.set ? 42 : 22;
    for (int tick = 1; tick <= timeoutTick + 20; ++tick) {
        while (win.host.PumpSockets(0) > 0) {
        }
        // Counted after the sockets are drained, so a box opened by a socket event is not charged
        // to the tick.
        const std::size_t before = win.host.boxes.size();
        win.host.Tick();
        // Nothing but the time-out itself opens a box on a tick, on its tick.
        EXPECT_EQ(win.host.boxes.size() - before, tick == timeoutTick ? 1u : 0u) << tick;
    }

    EXPECT_EQ(BoxTextsOf(win.host), c.boxes);
    EXPECT_EQ(win.dlg->m_nState, CZerantDlg::kIdle);
    EXPECT_EQ(win.dlg->m_bWaiting, 0);
    EXPECT_TRUE(win.ActionEnabled());
    EXPECT_EQ(win.Entry(IDC_IP_ADDRESS), "");

    if (c.fault == Fault::SilentDevice) {
        // The requests arrived; the device kept quiet.
        EXPECT_EQ(sim->WaitForLogLines(c.set ? 2 : 1).size(), c.set ? 2u : 1u);
    } else if (c.fault == Fault::DeviceOnOtherPort) {
        // An empty log shows that the time-out came from the wrong port and not from a device that
        // heard the request.
        EXPECT_TRUE(sim->LogLines().empty());
    }
}

// These strings must stay above kFaults: they are initialised in order of definition, and the
// table copies them. SET IP makes two requests, so its rows list the send errors twice.
const std::string kLookupTimeout = "Device does not answer";
const std::string kSetTimeout = "Device does not answer for SET IP";
const std::string kNoRoute = WithError("DoSend: Multicast SendTo generated error: ", ENETUNREACH);
const std::string kNoSocket = WithError("CreateClient: Create generated error: ", EMFILE);
const std::string kNotReady = "DoSend: Socket is not ready";

// clang-format off
const FaultCase kFaults[] = {
    {"SilentDevice", Fault::SilentDevice, false, 1, {kLookupTimeout}},
    {"SilentDeviceSet", Fault::SilentDevice, true, 1, {kSetTimeout}},
    {"DeviceOnOtherPort", Fault::DeviceOnOtherPort, false, 1, {kLookupTimeout}},
    {"NoMulticastRoute", Fault::NoMulticastRoute, false, 1, {kNoRoute, kLookupTimeout}},
    {"NoMulticastRouteSet", Fault::NoMulticastRoute, true, 1, {kNoRoute, kNoRoute, kSetTimeout}},
    {"NoMulticastRouteQuiet", Fault::NoMulticastRoute, false, 0, {kLookupTimeout}},
    {"NoSocket", Fault::NoSocket, false, 1, {kNoSocket, kNotReady, kLookupTimeout}},
    {"NoSocketSet", Fault::NoSocket, true, 1,
     {kNoSocket, kNotReady, kNoSocket, kNotReady, kSetTimeout}},
    {"NoSocketQuiet", Fault::NoSocket, false, 0, {kLookupTimeout}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Endpoint, Faults, ::testing::ValuesIn(kFaults),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
