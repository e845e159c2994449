// Only a datagram read now, and long enough for the fields the step reads,
// can complete an exchange. Each case first completes an exchange of the same
// kind, so that the reply half still holds a reply that would match; a read
// that fails or brings too few bytes must not complete the next exchange with
// those stale bytes.

#include <string>

#include "ExchangeHarness.h"

namespace {

enum class Step { Lookup, Readback, SsidResult };

struct ShortCase {
    const char* name;
    Step step;
    Bytes datagram;
    bool completes;
    const char* verdict;  // the box of a completed SSID step
};

void PrintTo(const ShortCase& c, std::ostream* os) {
    *os << c.name;
}

class ShortDatagrams : public ExchangeTest, public ::testing::WithParamInterface<ShortCase> {
protected:
    static constexpr const char* kIp7 = "7f 00 00 07";

    // One complete exchange, then a second one that waits at the step.
    void WaitAtSecond(Step step) {
        switch (step) {
            case Step::Lookup:
                StartLookup();
                Deliver(DeviceReply(kMacHex, kIp7));
                // Empties the IP entry, so that a stale address would show.
                Click(IDC_GET_IP_MODE);
                StartLookup();
                break;
            case Step::Readback:
                StartSet("127.0.0.7", "");
                Deliver(DeviceReply(kMacHex, kIp7));
                Type(IDC_IP_ADDRESS, "127.0.0.8");
                Click(IDC_ACTION);
                break;
            case Step::SsidResult:
                StartSet("127.0.0.7", "home");
                Deliver(DeviceReply(kMacHex, kIp7));
                Deliver(DeviceReply(kMacHex, kIp7, 0x42, 0));
                Click(IDC_ACTION);
                Deliver(DeviceReply(kMacHex, kIp7));
                break;
        }
        ASSERT_NE(dlg->m_nState, CZerantDlg::kIdle);
        ASSERT_FALSE(ActionEnabled());
        host.boxes.clear();
    }
};

TEST_P(ShortDatagrams, CompleteOnlyWithTheFieldsRead) {
    const ShortCase& c = GetParam();
    Open();
    WaitAtSecond(c.step);
    const std::string ipBefore = Entry(IDC_IP_ADDRESS);

    Deliver(c.datagram);

    if (c.completes) {
        EXPECT_EQ(dlg->m_nState, CZerantDlg::kIdle);
        EXPECT_TRUE(ActionEnabled());
        if (c.step == Step::SsidResult) {
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.verdict});
        } else {
            EXPECT_TRUE(host.boxes.empty());
            EXPECT_EQ(Entry(IDC_IP_ADDRESS), "127.0.0.8");
        }
        return;
    }
    EXPECT_TRUE(host.boxes.empty()) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(Entry(IDC_IP_ADDRESS), ipBefore);
    EXPECT_NE(dlg->m_nState, CZerantDlg::kIdle);
    EXPECT_EQ(dlg->m_bWaiting, 1);
    EXPECT_FALSE(ActionEnabled());
    // The exchange goes on waiting and ends by its time-out.
    Ticks(c.step == Step::Lookup ? 22 : 42);
    const char* timeout = c.step == Step::Lookup     ? "Device does not answer"
                          : c.step == Step::Readback ? "Device does not answer for SET IP"
                                                     : "Device does not answer for SET SSID";
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{timeout});
    EXPECT_TRUE(ActionEnabled());
}

// clang-format off
const ShortCase kShortCases[] = {
    {"LookupTenBytes", Step::Lookup, DeviceReply(kMacHex, "7f 00 00 08", 0x41, 0, 10), false, ""},
    {"LookupEmpty", Step::Lookup, Bytes{}, false, ""},
    {"LookupLongerThanTheReplyHalf", Step::Lookup,
     DeviceReply(kMacHex, "7f 00 00 08", 0x41, 0, 3000), false, ""},
    {"Lookup41Bytes", Step::Lookup, DeviceReply(kMacHex, "7f 00 00 08", 0x41, 0, 41), false, ""},
    {"Lookup42Bytes", Step::Lookup, DeviceReply(kMacHex, "7f 00 00 08", 0x41, 0, 42), true, ""},
    {"Readback41Bytes", Step::Readback, DeviceReply(kMacHex, "7f 00 00 08", 0x41, 0, 41), false, ""},
    {"Readback42Bytes", Step::Readback, DeviceReply(kMacHex, "7f 00 00 08", 0x41, 0, 42), true, ""},
    {"SsidResult16Bytes", Step::SsidResult, DeviceReply(kMacHex, "7f 00 00 07", 0x42, 1, 16), false, ""},
    {"SsidResult17Bytes", Step::SsidResult, DeviceReply(kMacHex, "7f 00 00 07", 0x42, 1, 17), true,
     "SSID update failed: Invalid configuration"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Controller, ShortDatagrams, ::testing::ValuesIn(kShortCases),
                         [](const ::testing::TestParamInfo<ShortCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
