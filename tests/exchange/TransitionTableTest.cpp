// The controller's transitions, one case per row: the window is driven into a
// situation, one event enters, and everything visible afterwards is checked:
// the exchange members, the entries, the action button, the boxes and the
// datagrams that left the endpoint.

#include <string>
#include <utility>
#include <vector>

#include "ExchangeHarness.h"
#include "ui/Resources.h"

namespace {

enum class From { Idle, IdleAfterLookup, LookupWaiting, ReadbackWaiting, SsidWaiting };
enum class Event { Action, Datagram, Ticks };

// A box as the user sees it: 'A' the application box (warning icon), 'W' a
// window box with OK, 'Q' a window box with Yes (default) and No.
struct Box {
    char kind;
    std::string caption;
    std::string text;
};

struct Unicast {
    std::string destination;
    std::string bytes;
};

struct TransitionCase {
    const char* name;
    From from;
    Event event;
    // The texts of the action: the event's own, or the one that led to From.
    bool getMode;
    std::string mac;
    std::string ip;
    std::string ssid;
    // The event's datagram, the answer to a question, the number of ticks.
    Bytes datagram;
    int answer;
    int ticks;
    // Afterwards.
    int state;
    int phase;
    int waiting;
    std::uint32_t limit;
    std::uint32_t counter;
    bool actionEnabled;
    std::string macEntry;
    std::string ipEntry;
    std::string ssidEntry;
    std::vector<Box> boxes;
    std::vector<std::string> multicast;
    std::vector<Unicast> unicast;
};

void PrintTo(const TransitionCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kLookup = "00 11 40 01 00 40 96 0a 0b 0c 00 00 00 00 00 00 01";
const std::string kSetIp7 = "00 14 42 06 00 40 96 0a 0b 0c 00 00 00 00 00 00 7f 00 00 07";
const std::string kSetSsidHome =
    "00 18 42 05 00 40 96 0a 0b 0c 00 00 00 00 00 00 b4 00 04 00 68 6f 6d 65";
const Bytes kReply7 = DeviceReply(kMacHex, "7f 00 00 07");
const Bytes kReply9 = DeviceReply(kMacHex, "7f 00 00 09");
const Bytes kForeign = DeviceReply("00 40 96 0a 0b 0d", "7f 00 00 07");

Bytes SsidResult(std::uint8_t status) {
    return DeviceReply(kMacHex, "7f 00 00 07", 0x42, status);
}

// One byte more than a SET SSID request can hold, padded to even.
const std::string kLongSsid(CDevicePacket::kMaxSsidValue + 1, 's');

const Box kInvalidMac{'W', "Input Error", "Invalid MAC ID"};
const Box kInvalidIp{'W', "Input Error", "Invalid IP Address"};
const Box kQuestion9{'Q', "Configuration Error",
                     "Device has a different IP assigned: 127.0.0.9 \nDo you wish to continue?"};

// Columns: name; from, event; action texts (get mode, MAC, IP, SSID); datagram,
// answer, ticks; then state, phase, waiting, limit, counter, button enabled;
// MAC, IP and SSID entries; boxes; multicast requests; unicast requests.
// clang-format off
const TransitionCase kCases[] = {
    // Actions from idle.
    {"LookupActionSendsTheRequest", From::Idle, Event::Action,
     true, "0a0b0c", "", "", {}, 0, 0,
     1, 0, 1, 20, 0, false, kMac, "", "",
     {}, {kLookup}, {}},
    {"InvalidMacRefusedInGetMode", From::Idle, Event::Action,
     true, "00-40-96-0a-0b", "", "", {}, 0, 0,
     0, 0, 0, 20, 3, true, "00-40-96-0a-0b", "", "",
     {kInvalidMac}, {}, {}},
    {"InvalidMacRefusedInSetMode", From::Idle, Event::Action,
     false, "0g0b0c", "127.0.0.7", "", {}, 0, 0,
     0, 0, 0, 20, 3, true, "0g0b0c", "127.0.0.7", "",
     {kInvalidMac}, {}, {}},
    {"InvalidIpRefused", From::Idle, Event::Action,
     false, kMac, "1.2.3", "home", {}, 0, 0,
     0, 0, 0, 20, 3, true, kMac, "1.2.3", "home",
     {kInvalidIp}, {}, {}},
    {"SsidTooLongForARequestRefused", From::Idle, Event::Action,
     false, kMac, "127.0.0.7", kLongSsid, {}, 0, 0,
     0, 0, 0, 20, 3, true, kMac, "127.0.0.7", kLongSsid,
     {{'W', "Input Error", "SSID too long"}}, {}, {}},
    {"SetActionSendsSetIpAndLookupBackToBack", From::Idle, Event::Action,
     false, kMac, "127.0.0.7", "home", {}, 0, 0,
     2, 1, 1, 40, 0, false, kMac, "127.0.0.7", "home",
     {}, {kSetIp7, kLookup}, {}},
    {"DatagramWhileIdleIsDropped", From::IdleAfterLookup, Event::Datagram,
     true, kMac, "", "", kReply9, 0, 0,
     0, 0, 0, 20, 3, true, kMac, "127.0.0.7", "",
     {}, {}, {}},

    // Lookup waiting.
    {"MatchingReplyIgnoringCaseCompletesLookup", From::LookupWaiting, Event::Datagram,
     true, "00-40-96-0A-0B-0C", "", "", kReply7, 0, 0,
     0, 0, 0, 20, 3, true, "00-40-96-0A-0B-0C", "127.0.0.7", "",
     {}, {}, {}},
    {"ForeignReplyKeepsLookupWaiting", From::LookupWaiting, Event::Datagram,
     true, kMac, "", "", kForeign, 0, 0,
     1, 0, 1, 20, 3, false, kMac, "", "",
     {}, {}, {}},
    {"LookupTimesOut", From::LookupWaiting, Event::Ticks,
     true, kMac, "", "", {}, 0, 22,
     0, 0, 0, 20, 1, true, kMac, "", "",
     {{'A', "Zerant", "Device does not answer"}}, {}, {}},

    // Readback waiting.
    {"ForeignReadbackKeepsWaiting", From::ReadbackWaiting, Event::Datagram,
     false, kMac, "127.0.0.7", "home", kForeign, 0, 0,
     2, 1, 1, 40, 3, false, kMac, "127.0.0.7", "home",
     {}, {}, {}},
    {"SameAddressWithSsidSendsSetSsid", From::ReadbackWaiting, Event::Datagram,
     false, kMac, "127.0.0.7", "home", kReply7, 0, 0,
     2, 2, 1, 40, 0, false, kMac, "127.0.0.7", "home",
     {}, {}, {{"127.0.0.7", kSetSsidHome}}},
    {"SameAddressWithoutSsidEndsSilently", From::ReadbackWaiting, Event::Datagram,
     false, kMac, "127.000.000.007", "", kReply7, 0, 0,
     0, 1, 0, 40, 3, true, kMac, "127.0.0.7", "",
     {}, {}, {}},
    {"OtherAddressAnsweredNoKeepsTypedAddress", From::ReadbackWaiting, Event::Datagram,
     false, kMac, "127.0.0.7", "home", kReply9, IDNO, 0,
     0, 1, 0, 40, 3, true, kMac, "127.0.0.7", "home",
     {kQuestion9}, {}, {}},
    {"OtherAddressAnsweredYesSendsSsidToReportedAddress", From::ReadbackWaiting, Event::Datagram,
     false, kMac, "127.0.0.7", "home", kReply9, IDYES, 0,
     2, 2, 1, 40, 0, false, kMac, "127.0.0.9", "home",
     {kQuestion9}, {}, {{"127.0.0.9", kSetSsidHome}}},
    {"OtherAddressAnsweredYesWithoutSsidEnds", From::ReadbackWaiting, Event::Datagram,
     false, kMac, "127.0.0.7", "", kReply9, IDYES, 0,
     0, 1, 0, 40, 3, true, kMac, "127.0.0.9", "",
     {kQuestion9}, {}, {}},
    {"ReadbackTimesOut", From::ReadbackWaiting, Event::Ticks,
     false, kMac, "127.0.0.7", "home", {}, 0, 42,
     0, 1, 0, 40, 1, true, kMac, "", "home",
     {{'A', "Zerant", "Device does not answer for SET IP"}}, {}, {}},

    // SSID waiting.
    {"SsidStepIgnoresOtherKinds", From::SsidWaiting, Event::Datagram,
     false, kMac, "127.0.0.7", "home", kReply7, 0, 0,
     2, 2, 1, 40, 3, false, kMac, "127.0.0.7", "home",
     {}, {}, {}},
    {"SsidStatus0", From::SsidWaiting, Event::Datagram,
     false, kMac, "127.0.0.7", "home", SsidResult(0), 0, 0,
     0, 2, 0, 40, 3, true, kMac, "127.0.0.7", "home",
     {{'W', "Zerant", "SSID was successfully set"}}, {}, {}},
    {"SsidStatus1", From::SsidWaiting, Event::Datagram,
     false, kMac, "127.0.0.7", "home", SsidResult(1), 0, 0,
     0, 2, 0, 40, 3, true, kMac, "127.0.0.7", "home",
     {{'W', "Zerant", "SSID update failed: Invalid configuration"}}, {}, {}},
    {"SsidStatus2", From::SsidWaiting, Event::Datagram,
     false, kMac, "127.0.0.7", "home", SsidResult(2), 0, 0,
     0, 2, 0, 40, 3, true, kMac, "127.0.0.7", "home",
     {{'W', "Zerant", "SSID update failed: Already configured"}}, {}, {}},
    {"SsidStatus200", From::SsidWaiting, Event::Datagram,
     false, kMac, "127.0.0.7", "home", SsidResult(200), 0, 0,
     0, 2, 0, 40, 3, true, kMac, "127.0.0.7", "home",
     {{'W', "Zerant", "Invalid response from device"}}, {}, {}},
    {"SsidStepTimesOut", From::SsidWaiting, Event::Ticks,
     false, kMac, "127.0.0.7", "home", {}, 0, 42,
     0, 2, 0, 40, 1, true, kMac, "", "",
     {{'A', "Zerant", "Device does not answer for SET SSID"}}, {}, {}},
};
// clang-format on

class TransitionTable : public ExchangeTest, public ::testing::WithParamInterface<TransitionCase> {
protected:
    // Drives the window into the row's starting situation and forgets what
    // that took (boxes and datagrams).
    void Reach(const TransitionCase& c) {
        switch (c.from) {
            case From::Idle:
                break;
            case From::IdleAfterLookup:
            case From::LookupWaiting:
                StartLookup(c.mac);
                if (c.from == From::IdleAfterLookup)
                    Deliver(kReply7);
                break;
            case From::ReadbackWaiting:
            case From::SsidWaiting:
                StartSet(c.ip, c.ssid, c.mac);
                if (c.from == From::SsidWaiting)
                    Deliver(kReply7);
                break;
        }
        group->Drain(20);
        ssidPort->Drain(20);
        host.boxes.clear();
        // A few idle or waiting ticks: what the event does to the counter shows.
        if (c.event != Event::Ticks)
            Ticks(3);
    }

    void Fire(const TransitionCase& c) {
        switch (c.event) {
            case Event::Action:
                if (!c.getMode)
                    Click(IDC_SET_PARAMS_MODE);
                Type(IDC_MAC_ID, c.mac);
                Type(IDC_IP_ADDRESS, c.ip);
                Type(IDC_SSID, c.ssid);
                Click(IDC_ACTION);
                break;
            case Event::Datagram:
                Deliver(c.datagram);
                break;
            case Event::Ticks:
                Ticks(c.ticks);
                break;
        }
    }
};

TEST_P(TransitionTable, Row) {
    const TransitionCase& c = GetParam();
    Open();
    host.onBox = [&](const BoxRequest& box) {
        return box.buttons == BoxButtons::YesNo ? c.answer : IDOK;
    };
    Reach(c);
    Fire(c);

    EXPECT_EQ(dlg->m_nState, c.state);
    EXPECT_EQ(dlg->m_nSetPhase, c.phase);
    EXPECT_EQ(dlg->m_bWaiting, c.waiting);
    EXPECT_EQ(dlg->m_nTimeoutTicks, c.limit);
    EXPECT_EQ(dlg->m_nTickCount, c.counter);
    EXPECT_EQ(ActionEnabled(), c.actionEnabled);
    EXPECT_EQ(Entry(IDC_MAC_ID), c.macEntry);
    EXPECT_EQ(Entry(IDC_IP_ADDRESS), c.ipEntry);
    EXPECT_EQ(Entry(IDC_SSID), c.ssidEntry);

    ASSERT_EQ(host.boxes.size(), c.boxes.size()) << ::testing::PrintToString(BoxTexts());
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
        const BoxRequest& seen = host.boxes[i];
        const Box& want = c.boxes[i];
        EXPECT_EQ(seen.text, want.text);
        EXPECT_EQ(seen.caption, want.caption);
        if (want.kind == 'A') {
            EXPECT_EQ(seen.icon, BoxIcon::Warning);
            EXPECT_EQ(seen.buttons, BoxButtons::Ok);
        } else {
            EXPECT_EQ(seen.owner, w);
            EXPECT_EQ(seen.icon, BoxIcon::None);
            EXPECT_EQ(seen.buttons, want.kind == 'Q' ? BoxButtons::YesNo : BoxButtons::Ok);
            EXPECT_EQ(seen.defaultButton, want.kind == 'Q' ? IDYES : IDOK);
        }
    }

    std::vector<std::string> multicast;
    for (const Datagram& d : group->Drain()) {
        EXPECT_EQ(d.destination, "224.0.1.40");
        multicast.push_back(ToHex(d.bytes));
    }
    EXPECT_EQ(multicast, c.multicast);
    std::vector<std::pair<std::string, std::string>> unicast, wanted;
    for (const Datagram& d : ssidPort->Drain())
        unicast.emplace_back(d.destination, ToHex(d.bytes));
    for (const Unicast& u : c.unicast)
        wanted.emplace_back(u.destination, u.bytes);
    EXPECT_EQ(unicast, wanted);
    // Whatever came in was read: nothing waits at the endpoint.
    EXPECT_EQ(host.PumpSockets(0), 0);
}

INSTANTIATE_TEST_SUITE_P(Controller, TransitionTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TransitionCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
