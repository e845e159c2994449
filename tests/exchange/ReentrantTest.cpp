// Boxes are modal but keep delivering ticks and datagrams, so the controller
// is entered again while one of its own boxes is open. These cases deliver
// events from inside a box and check that each operation, after the box,
// goes on with the members as they then stand.

#include <string>

#include "ExchangeHarness.h"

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

}  // namespace
