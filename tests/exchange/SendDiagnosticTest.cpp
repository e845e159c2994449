// A diagnostic box inside the lookup's send: the send fails with the
// multicast route of this private namespace removed, and a reply completes
// the lookup while that box is open. It takes the system's route tool and a
// namespace that no other test shares, so the Windows build, whose tests
// under Wine all share the namespace of their wineserver, leaves it out.

#include <cerrno>
#include <string>

#include "ExchangeHarness.h"
#include "support/MulticastRoute.h"

namespace {

// Boxes keep delivering datagrams, so the controller is entered again from
// inside its own send.
class ReplyDuringSendDiagnostic : public ExchangeTest, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override {
        if (m_routeRemoved) {
            const auto result = RestoreMulticastRoute();
            EXPECT_EQ(result.exitCode, 0) << result.err;
        }
        ExchangeTest::TearDown();
    }
    void RemoveMulticastRoute() {
        const auto result = ::RemoveMulticastRoute();
        ASSERT_EQ(result.exitCode, 0) << result.err;
        m_routeRemoved = true;
    }

private:
    bool m_routeRemoved = false;
};

TEST_P(ReplyDuringSendDiagnostic, LeavesTheLookupWaitingForTheSetTimeoutBranch) {
    const bool setExchangeBefore = GetParam();
    settings.values["Debug"] = 1;
    Open();
    if (setExchangeBefore) {
        // Leaves the set phase at 1.
        StartSet("127.0.0.7", "");
        Ticks(42);
        ASSERT_EQ(dlg->m_nSetPhase, CZerantDlg::kSetIpPhase);
        host.boxes.clear();
    }
    RemoveMulticastRoute();

    const std::string diagnostic =
        "DoSend: Multicast SendTo generated error: " + std::to_string(ENETUNREACH);
    host.onBox = [&](const BoxRequest& box) {
        if (box.text == diagnostic)
            Deliver(DeviceReply(kMacHex, "7f 00 00 07"));
        return IDOK;
    };
    StartLookup();

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{diagnostic});
    EXPECT_EQ(Entry(IDC_IP_ADDRESS), "127.0.0.7");
    EXPECT_EQ(dlg->m_nState, CZerantDlg::kIdle);
    EXPECT_EQ(dlg->m_bWaiting, 1);
    EXPECT_FALSE(ActionEnabled());

    Ticks(21);
    EXPECT_EQ(host.boxes.size(), 1u);
    Ticks(1);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              diagnostic, setExchangeBefore ? "Device does not answer for SET IP"
                                                            : "Device does not answer"}));
    EXPECT_EQ(dlg->m_nState, CZerantDlg::kIdle);
    EXPECT_EQ(dlg->m_bWaiting, 0);
    EXPECT_TRUE(ActionEnabled());
    EXPECT_EQ(Entry(IDC_IP_ADDRESS), "");
}

INSTANTIATE_TEST_SUITE_P(Controller, ReplyDuringSendDiagnostic, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             return std::string(row.param ? "AfterASetExchange"
                                                          : "BeforeAnySetExchange");
                         });

}  // namespace
