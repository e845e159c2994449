// Time-outs are counted in ticks from the request that is awaited: the 22nd
// tick after a lookup request, the 42nd after each set step, never earlier,
// whatever was counted before the request.

#include <string>

#include "ExchangeHarness.h"

namespace {

enum class Step { Lookup, SetIp, SetSsid };

struct TimeoutCase {
    const char* name;
    Step step;
    int quietTicks;  // ticks after the request that take no time-out
    const char* message;
};

void PrintTo(const TimeoutCase& c, std::ostream* os) {
    *os << c.name;
}

class Timeouts : public ExchangeTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(Timeouts, FireOnTheTickAfterTheLimitAndNoSooner) {
    const TimeoutCase& c = GetParam();
    Open();
    // A long idle period first: the counter is far above every limit.
    Ticks(500);
    ASSERT_TRUE(host.boxes.empty());

    if (c.step == Step::Lookup) {
        StartLookup();
    } else {
        StartSet("127.0.0.7", "home");
    }
    if (c.step == Step::SetSsid) {
        // Most of the SET IP step's time passes before the readback comes;
        // the SSID step counts from its own request.
        Ticks(30);
        Deliver(DeviceReply(kMacHex, "7f 00 00 07"));
        ASSERT_EQ(dlg->m_nSetPhase, CZerantDlg::kSsidPhase);
    }

    Ticks(c.quietTicks);
    EXPECT_TRUE(host.boxes.empty()) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(dlg->m_bWaiting, 1);
    EXPECT_FALSE(ActionEnabled());

    Ticks(1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(dlg->m_bWaiting, 0);
    EXPECT_EQ(dlg->m_nState, CZerantDlg::kIdle);
    EXPECT_TRUE(ActionEnabled());
    EXPECT_EQ(Entry(IDC_IP_ADDRESS), "");

    // Once taken, a time-out is not taken again while idle.
    Ticks(100);
    EXPECT_EQ(host.boxes.size(), 1u);
}

// clang-format off
const TimeoutCase kTimeouts[] = {
    {"Lookup", Step::Lookup, 21, "Device does not answer"},
    {"SetIp", Step::SetIp, 41, "Device does not answer for SET IP"},
    {"SetSsid", Step::SetSsid, 41, "Device does not answer for SET SSID"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Controller, Timeouts, ::testing::ValuesIn(kTimeouts),
                         [](const ::testing::TestParamInfo<TimeoutCase>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(ExchangeTest, RefusedInputLeavesTheControllerIdle) {
    Open();
    Ticks(50);
    StartLookup("not a mac");
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{"Invalid MAC ID"});
    Ticks(100);
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_TRUE(ActionEnabled());
    EXPECT_EQ(dlg->m_nState, CZerantDlg::kIdle);
    EXPECT_TRUE(group->Drain().empty());
}

}  // namespace
