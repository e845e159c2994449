// Giving up an exchange from outside the window (what the command line does
// when a request could not be sent, a signal came or its tick cap passed):
// the window is idle with its button enabled, no box is shown, no time-out
// follows, and a late reply completes nothing. The view of the exchange
// says each step as the controller keeps it.

#include <string>

#include "ExchangeHarness.h"

namespace {

enum class Step { Lookup, SetIp, SetSsid };

struct AbandonCase {
    const char* name;
    Step step;
    bool awaitsReadback;
    bool inSsidStep;
};

void PrintTo(const AbandonCase& c, std::ostream* os) {
    *os << c.name;
}

class Abandon : public ExchangeTest, public ::testing::WithParamInterface<AbandonCase> {};

TEST_P(Abandon, LeavesTheWindowIdleWithoutABox) {
    const AbandonCase& c = GetParam();
    Open();
    if (c.step == Step::Lookup) {
        StartLookup();
    } else {
        StartSet("127.0.0.7", "home");
    }
    if (c.step == Step::SetSsid)
        Deliver(DeviceReply(kMacHex, "7f 00 00 07"));

    const CZerantDlg::ExchangeView under = dlg->ExchangeState();
    EXPECT_FALSE(under.Idle());
    EXPECT_TRUE(under.waiting);
    EXPECT_EQ(under.AwaitsReadback(), c.awaitsReadback);
    EXPECT_EQ(under.InSsidStep(), c.inSsidStep);
    ASSERT_FALSE(ActionEnabled());

    dlg->AbandonExchange();
    const CZerantDlg::ExchangeView after = dlg->ExchangeState();
    EXPECT_TRUE(after.Idle());
    EXPECT_FALSE(after.waiting);
    EXPECT_TRUE(ActionEnabled());
    const std::string ip = Entry(IDC_IP_ADDRESS);

    // No time-out and no verdict: the reply that would have ended it is dropped.
    Ticks(100);
    Deliver(DeviceReply(kMacHex, "7f 00 00 07"));
    EXPECT_TRUE(host.boxes.empty()) << ::testing::PrintToString(BoxTexts());
    EXPECT_TRUE(dlg->ExchangeState().Idle());
    EXPECT_EQ(Entry(IDC_IP_ADDRESS), ip);

    // Idle already, it changes nothing.
    dlg->AbandonExchange();
    EXPECT_TRUE(dlg->ExchangeState().Idle());
    EXPECT_TRUE(ActionEnabled());
}

INSTANTIATE_TEST_SUITE_P(Controller, Abandon,
                         ::testing::Values(AbandonCase{"Lookup", Step::Lookup, false, false},
                                           AbandonCase{"SetIp", Step::SetIp, true, false},
                                           AbandonCase{"SetSsid", Step::SetSsid, false, true}),
                         [](const ::testing::TestParamInfo<AbandonCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
