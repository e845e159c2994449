// Boxes are modal but keep delivering ticks and datagrams, so the controller
// is entered again while one of its own boxes is open. These cases deliver
// events from inside a box and check that each operation, after the box,
// goes on with the members as they then stand.

#include <cerrno>
#include <string>

#include "ExchangeHarness.h"
#include "support/MulticastRoute.h"

namespace {

TEST_F(ExchangeTest, LateReplyDuringTheTimeoutBoxEndsInTheTimeout) {
    Open();
    StartLookup();
    std::string shownDuringBox;
    host.onBox = [&](const BoxRequest& box) {
        if (box.text == "Device does not answer") {
            Deliver(DeviceReply(kMacHex, "7f 00 00 07"));
            shownDuringBox = Entry(IDC_IP_ADDRESS);
        }
        return IDOK;
    };
    Ticks(22);
    EXPECT_EQ(shownDuringBox, "127.0.0.7");
    EXPECT_EQ(Entry(IDC_IP_ADDRESS), "");
    EXPECT_EQ(dlg->m_nState, CZerantDlg::kIdle);
    EXPECT_EQ(dlg->m_bWaiting, 0);
    EXPECT_TRUE(ActionEnabled());
    EXPECT_EQ(host.boxes.size(), 1u);
}

TEST_F(ExchangeTest, SecondReadbackDuringTheQuestionAsksAgain) {
    Open();
    StartSet("127.0.0.7", "");
    int questions = 0;
    host.onBox = [&](const BoxRequest& box) {
        if (box.buttons == BoxButtons::YesNo && ++questions == 1) {
            // Another readback while the first question is open.
            Deliver(DeviceReply(kMacHex, "7f 00 00 0a"));
        }
        return IDYES;
    };
    Deliver(DeviceReply(kMacHex, "7f 00 00 09"));

    ASSERT_EQ(BoxTexts(), (std::vector<std::string>{
                              "Device has a different IP assigned: 127.0.0.9 \nDo you wish to "
                              "continue?",
                              "Device has a different IP assigned: 127.0.0.10 \nDo you wish to "
                              "continue?",
                          }));
    // Each question goes on with the address it showed: the second one's Yes
    // shows 127.0.0.10, then the first one's Yes shows 127.0.0.9 again, not
    // the second readback that the reply half still holds.
    EXPECT_EQ(Entry(IDC_IP_ADDRESS), "127.0.0.9");
    EXPECT_EQ(dlg->m_nState, CZerantDlg::kIdle);
    EXPECT_EQ(dlg->m_bWaiting, 0);
    EXPECT_TRUE(ActionEnabled());
    EXPECT_TRUE(ssidPort->Drain().empty());
}

TEST_F(ExchangeTest, SecondSsidResultDuringTheResultBoxShowsAnotherBox) {
    Open();
    StartSet("127.0.0.7", "home");
    Deliver(DeviceReply(kMacHex, "7f 00 00 07"));
    int results = 0;
    host.onBox = [&](const BoxRequest&) {
        if (++results == 1)
            Deliver(DeviceReply(kMacHex, "7f 00 00 07", 0x42, 2));
        return IDOK;
    };
    Deliver(DeviceReply(kMacHex, "7f 00 00 07", 0x42, 0));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"SSID was successfully set",
                                                    "SSID update failed: Already configured"}));
    EXPECT_EQ(dlg->m_nState, CZerantDlg::kIdle);
    EXPECT_TRUE(ActionEnabled());
}

// A diagnostic box inside the lookup's send, with the multicast route of this
// private namespace removed so that the send fails; a reply completes the
// lookup while that box is open.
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
