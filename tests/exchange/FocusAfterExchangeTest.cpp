// Where the focus is when an exchange has ended or an entry was refused: on
// the MAC entry, its text selected, when it was on no entry (so that Enter
// runs the action again); on the refused entry after an input error; left
// alone in an entry the user was typing in; and never moved while a box
// takes the input.

#include <string>
#include <vector>

#include "ExchangeHarness.h"

namespace {

enum class Scenario {
    LookupAnswered,
    LookupTimedOutWithALateReply,  // the reply ends the lookup inside the time-out box
    SsidSet,
    OtherAddressAnsweredNo,
    InvalidMacId,
    InvalidIpAddress,
    SsidTooLong,
};

struct FocusCase {
    const char* name;
    int focusBefore;  // the control that has the focus when the action starts
    Scenario scenario;
    int focusAfter;
};

class FocusAfterExchange : public ExchangeTest, public ::testing::WithParamInterface<FocusCase> {
protected:
    void Run(Scenario scenario) {
        switch (scenario) {
            case Scenario::LookupAnswered:
                StartLookup();
                Deliver(DeviceReply(kMacHex, "7f 00 00 07"));
                break;
            case Scenario::LookupTimedOutWithALateReply:
                StartLookup();
                lateReply = true;
                Ticks(22);
                break;
            case Scenario::SsidSet:
                StartSet("127.0.0.7", "home");
                Deliver(DeviceReply(kMacHex, "7f 00 00 07"));
                Deliver(DeviceReply(kMacHex, "7f 00 00 07", 0x42, 0));
                break;
            case Scenario::OtherAddressAnsweredNo:
                StartSet("127.0.0.7", "");
                Deliver(DeviceReply(kMacHex, "7f 00 00 08"));
                break;
            case Scenario::InvalidMacId:
                StartLookup("0a0b0g");
                break;
            case Scenario::InvalidIpAddress:
                StartSet("1.2.3.256", "");
                break;
            case Scenario::SsidTooLong:
                StartSet("127.0.0.7", std::string(2029, 's'));
                break;
        }
    }
    bool lateReply = false;
};

TEST_P(FocusAfterExchange, GoesWhereTheNextStepStarts) {
    const FocusCase& c = GetParam();
    Open();
    host.Find(w)->focusId = c.focusBefore;
    std::vector<int> focusDuringBoxes;
    host.onBox = [&](const BoxRequest& box) {
        if (lateReply)
            Deliver(DeviceReply(kMacHex, "7f 00 00 07"));
        focusDuringBoxes.push_back(host.Find(w)->focusId);
        return box.buttons == BoxButtons::YesNo ? IDNO : IDOK;
    };
    Run(c.scenario);
    EXPECT_TRUE(ActionEnabled());
    EXPECT_EQ(host.Find(w)->focusId, c.focusAfter);
    // Selected where the focus was moved to, left as it was where it stayed.
    EXPECT_EQ(host.Find(w)->focusSelectedAll, c.focusAfter != c.focusBefore);
    // A box takes the input: nothing moves the focus while it is open.
    if (c.focusBefore != IDC_MAC_ID) {
        for (const int during : focusDuringBoxes)
            EXPECT_NE(during, IDC_MAC_ID) << "moved while a box was open";
    }
}

// clang-format off
const FocusCase kFocusCases[] = {
    // The action button was clicked: disabling it took the focus away.
    {"LookupAnswered", IDC_ACTION, Scenario::LookupAnswered, IDC_MAC_ID},
    {"LookupTimedOutWithALateReply", IDC_ACTION, Scenario::LookupTimedOutWithALateReply, IDC_MAC_ID},
    {"SsidSet", IDC_ACTION, Scenario::SsidSet, IDC_MAC_ID},
    {"OtherAddressAnsweredNo", IDC_ACTION, Scenario::OtherAddressAnsweredNo, IDC_MAC_ID},
    // Where a window system moves the focus on from a disabled button.
    {"LookupAnsweredFocusOnExit", IDC_EXIT, Scenario::LookupAnswered, IDC_MAC_ID},
    // Enter in an entry: the focus stays where the user typed.
    {"SsidSetFromTheSsidEntry", IDC_SSID, Scenario::SsidSet, IDC_SSID},
    {"LookupAnsweredFromTheMacEntry", IDC_MAC_ID, Scenario::LookupAnswered, IDC_MAC_ID},
    // Refused input: the entry to correct.
    {"InvalidMacId", IDC_ACTION, Scenario::InvalidMacId, IDC_MAC_ID},
    {"InvalidIpAddress", IDC_ACTION, Scenario::InvalidIpAddress, IDC_IP_ADDRESS},
    {"SsidTooLong", IDC_ACTION, Scenario::SsidTooLong, IDC_SSID},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Window, FocusAfterExchange, ::testing::ValuesIn(kFocusCases),
                         [](const ::testing::TestParamInfo<FocusCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
