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

// Runs each table row as one test: Reach drives the window into the row's starting situation, Fire
// enters its single event, and the test body compares what is then visible with the row's Effects.
// The steps share the window, the recorded boxes and the two receiving sockets inherited from
// ExchangeTest, so Reach must discard what it caused before Fire adds its own. The box callback is
// installed before Reach, because a readback delivered there can already raise a question. A row's
// ActionTexts feed Fire when the action is the event, and otherwise feed Reach as the way to the
// situation.
enum class From { Idle, IdleAfterLookup, LookupWaiting, ReadbackWaiting, SsidWaiting };
// The event decides which part of the row Fire reads: the action texts, the datagram with its
// source, or the tick count. It also decides whether Reach adds its three extra ticks.
enum class Event { Action, Datagram, Ticks };

// A box as the user sees it: 'A' the application box (warning icon), 'W' a
// window box with OK, 'Q' a window box with Yes (default) and No.
struct Box {
    // Only 'A' and 'Q' are tested for by letter; any other letter is checked as a window box with
    // OK, so a mistyped kind is not reported as such.
    char kind;
    std::string caption;
    std::string text;
};

// A datagram expected at ssidPort. It has no comparison of its own, so the test turns it into a
// pair before comparing.
struct Unicast {
    std::string destination;
    // Hex text in exactly the form ToHex gives, spaces and letter case included, because it is
    // compared as a string.
    std::string bytes;
};

// A row is written with designated initializers. Every member below has a
// default, so that a row may leave out what is empty and the compiler knows
// that this is meant.

// The texts of the action: the event's own, or the one that led to From.
struct ActionTexts {
    // Read only by Fire. When the row starts in a waiting situation, From chooses between
    // StartLookup and StartSet, and this value merely documents the row.
    bool getMode = true;
    // Typed as it stands, so a row can use a short or differently written form. For example
    // "0a0b0c" is accepted and the entry then shows kMac, while a refused text such as "0g0b0c"
    // stays in the entry unchanged.
    std::string mac = {};
    std::string ip = {};
    // An empty SSID makes the exchange end after the readback. A row that starts from SsidWaiting
    // must therefore give one, or Reach stops at idle.
    std::string ssid = {};
};

// What the event brings: its datagram and the address it comes from, the
// answer to a question, the number of ticks; a second datagram delivered
// inside the first box that opens; and, for SSID waiting, the readback that
// led there (kReply7 when empty; a question it raises is answered Yes).
struct EventInput {
    Bytes datagram = {};
    const char* source = kDeviceIp;
    // Given to every Yes/No box of the row, including one raised during Reach and one nested in
    // another. The default 0 is neither IDYES nor IDNO, so a row that expects a question has to
    // set it.
    int answer = 0;
    // Used by Ticks rows only, and counted from the awaited request because Reach adds no ticks
    // for them. With a limit of 20 the lookup row needs 22, and with a limit of 40 the set rows
    // need 42.
    int ticks = 0;
    // Delivered once at most, and only for a box that Fire opens, not for one opened during Reach.
    // If it is set and no box opens, the row fails.
    Bytes duringBox = {};
    const char* duringBoxSource = kDeviceIp;
    Bytes readback = {};
};

// Everything visible afterwards.
struct Effects {
    std::int32_t state = CZerantDlg::kIdle;
    // Not reset when a set exchange ends: a row can expect kIdle together with kSetIpPhase or
    // kSsidPhase, which tells at which step the exchange stopped.
    std::int32_t phase = CZerantDlg::kNoSetPhase;
    std::int32_t waiting = 0;
    // The limit is 20 before any set exchange and during a lookup, and 40 from the first set
    // request on, also after that exchange has ended. The time-out comes on the second tick past
    // it, the 22nd or the 42nd. No row expects the default 0, so a row that forgets the limit
    // fails.
    std::uint32_t limit = 0;
    // Shows whether the event restarted the counter. A reply or a refused action leaves the 3
    // ticks from Reach, and a request that was sent gives 0. A time-out gives 1 rather than 22 or
    // 42, because the counter restarts within that tick.
    std::uint32_t counter = 0;
    bool actionEnabled = true;
    std::string macEntry = {};
    // A time-out empties this entry, whereas a foreign reply, a refused address or the answer No
    // leaves the typed text. The answer Yes replaces it with the reported address.
    std::string ipEntry = {};
    // Survives a time-out of the SET IP step but is emptied by one of the SSID step, so the two
    // time-out rows differ here.
    std::string ssidEntry = {};
    // In the order the boxes opened. A nested question therefore comes after the one it
    // interrupted, although it is answered first.
    std::vector<Box> boxes = {};
    // Only what the event itself sent, in order of arrival; requests sent on the way to the
    // situation are drained in Reach.
    std::vector<std::string> multicast = {};
    std::vector<Unicast> unicast = {};
};

// Designated initializers must follow the order of declaration, so moving a member here or in the
// nested structs means reordering the rows as well.
struct TransitionCase {
    const char* name = "";
    From from = From::Idle;
    Event event = Event::Action;
    ActionTexts action = {};
    EventInput input = {};
    Effects after = {};
};

// GoogleTest finds this overload through the type's namespace, so it has to stay beside
// TransitionCase. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const TransitionCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kLookupRequest = "00 11 40 01 00 40 96 0a 0b 0c 00 00 00 00 00 00 01";
const std::string kSetIp7Request = "00 14 42 06 00 40 96 0a 0b 0c 00 00 00 00 00 00 7f 00 00 07";
const std::string kSetSsidHomeRequest =
    "00 18 42 05 00 40 96 0a 0b 0c 00 00 00 00 00 00 b4 00 04 00 68 6f 6d 65";
// Matches the address the set rows usually type, so as a readback it raises no question and leads
// straight on to the SSID step or to the end.
const Bytes kReply7 = DeviceReply(kMacHex, "7f 00 00 07");
const Bytes kReply9 = DeviceReply(kMacHex, "7f 00 00 09");
// Differs from kReply7 in the last MAC byte alone, 0d instead of 0c, and carries the same address.
// When it is ignored, the MAC must be the reason.
const Bytes kForeign = DeviceReply("00 40 96 0a 0b 0d", "7f 00 00 07");
// Another device's 42-byte reply, with an address of its own.
const Bytes kForeign66 = DeviceReply("00 40 96 0a 0b 0d", "7f 00 00 42");

Bytes SsidResult(std::uint8_t status) {
    return DeviceReply(kMacHex, "7f 00 00 07", 0x42, status);
}

// One byte more than a SET SSID request can hold, padded to even.
const std::string kLongSsid(CDevicePacket::kMaxSsidValue + 1, 's');

const Box kInvalidMac{'W', "Input Error", "Invalid MAC ID"};
const Box kInvalidIp{'W', "Input Error", "Invalid IP Address"};
// The text is compared exactly, including the blank between the address and the line break.
const Box kQuestion9{'Q', "Configuration Error",
                     "Device has a different IP assigned: 127.0.0.9 \nDo you wish to continue?"};
const Box kQuestion10{'Q', "Configuration Error",
                      "Device has a different IP assigned: 127.0.0.10 \nDo you wish to continue?"};
const Box kInvalidResponse{'W', "Zerant", "Invalid response from device"};

// Short names for the dialog's own constants, so the rows keep up if their values change.
constexpr std::int32_t kIdle = CZerantDlg::kIdle;
constexpr std::int32_t kLookup = CZerantDlg::kLookup;
constexpr std::int32_t kSet = CZerantDlg::kSet;
constexpr std::int32_t kNoSetPhase = CZerantDlg::kNoSetPhase;
constexpr std::int32_t kSetIpPhase = CZerantDlg::kSetIpPhase;
constexpr std::int32_t kSsidPhase = CZerantDlg::kSsidPhase;

// Each row: where the window starts, the event and what it brings, and every
// effect afterwards. Rows leave out only empty inputs, boxes and requests.
// clang-format off
const TransitionCase kCases[] = {
    // Actions from idle.
    {.name = "LookupActionSendsTheRequest",
     .from = From::Idle, .event = Event::Action,
     .action = {.getMode = true, .mac = "0a0b0c"},
     .after = {.state = kLookup, .phase = kNoSetPhase, .waiting = 1,
               .limit = 20, .counter = 0, .actionEnabled = false,
               .macEntry = kMac, .ipEntry = "", .ssidEntry = "",
               .multicast = {kLookupRequest}}},
    {.name = "InvalidMacRefusedInGetMode",
     .from = From::Idle, .event = Event::Action,
     .action = {.getMode = true, .mac = "00-40-96-0a-0b"},
     .after = {.state = kIdle, .phase = kNoSetPhase, .waiting = 0,
               .limit = 20, .counter = 3, .actionEnabled = true,
               .macEntry = "00-40-96-0a-0b", .ipEntry = "", .ssidEntry = "",
               .boxes = {kInvalidMac}}},
    {.name = "InvalidMacRefusedInSetMode",
     .from = From::Idle, .event = Event::Action,
     .action = {.getMode = false, .mac = "0g0b0c", .ip = "127.0.0.7"},
     .after = {.state = kIdle, .phase = kNoSetPhase, .waiting = 0,
               .limit = 20, .counter = 3, .actionEnabled = true,
               .macEntry = "0g0b0c", .ipEntry = "127.0.0.7", .ssidEntry = "",
               .boxes = {kInvalidMac}}},
    {.name = "InvalidIpRefused",
     .from = From::Idle, .event = Event::Action,
     .action = {.getMode = false, .mac = kMac, .ip = "1.2.3", .ssid = "home"},
     .after = {.state = kIdle, .phase = kNoSetPhase, .waiting = 0,
               .limit = 20, .counter = 3, .actionEnabled = true,
               .macEntry = kMac, .ipEntry = "1.2.3", .ssidEntry = "home",
               .boxes = {kInvalidIp}}},
    {.name = "SsidTooLongForARequestRefused",
     .from = From::Idle, .event = Event::Action,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7", .ssid = kLongSsid},
     .after = {.state = kIdle, .phase = kNoSetPhase, .waiting = 0,
               .limit = 20, .counter = 3, .actionEnabled = true,
               .macEntry = kMac, .ipEntry = "127.0.0.7", .ssidEntry = kLongSsid,
               .boxes = {{'W', "Input Error", "SSID too long"}}}},
    {.name = "SetActionSendsSetIpAndLookupBackToBack",
     .from = From::Idle, .event = Event::Action,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7", .ssid = "home"},
     .after = {.state = kSet, .phase = kSetIpPhase, .waiting = 1,
               .limit = 40, .counter = 0, .actionEnabled = false,
               .macEntry = kMac, .ipEntry = "127.0.0.7", .ssidEntry = "home",
               .multicast = {kSetIp7Request, kLookupRequest}}},
    {.name = "DatagramWhileIdleIsDropped",
     .from = From::IdleAfterLookup, .event = Event::Datagram,
     .action = {.getMode = true, .mac = kMac},
     .input = {.datagram = kReply9},
     .after = {.state = kIdle, .phase = kNoSetPhase, .waiting = 0,
               .limit = 20, .counter = 3, .actionEnabled = true,
               .macEntry = kMac, .ipEntry = "127.0.0.7", .ssidEntry = ""}},

    // Lookup waiting.
    {.name = "MatchingReplyIgnoringCaseCompletesLookup",
     .from = From::LookupWaiting, .event = Event::Datagram,
     .action = {.getMode = true, .mac = "00-40-96-0A-0B-0C"},
     .input = {.datagram = kReply7},
     .after = {.state = kIdle, .phase = kNoSetPhase, .waiting = 0,
               .limit = 20, .counter = 3, .actionEnabled = true,
               .macEntry = "00-40-96-0A-0B-0C", .ipEntry = "127.0.0.7", .ssidEntry = ""}},
    {.name = "ForeignReplyKeepsLookupWaiting",
     .from = From::LookupWaiting, .event = Event::Datagram,
     .action = {.getMode = true, .mac = kMac},
     .input = {.datagram = kForeign},
     .after = {.state = kLookup, .phase = kNoSetPhase, .waiting = 1,
               .limit = 20, .counter = 3, .actionEnabled = false,
               .macEntry = kMac, .ipEntry = "", .ssidEntry = ""}},
    {.name = "LookupTimesOut",
     .from = From::LookupWaiting, .event = Event::Ticks,
     .action = {.getMode = true, .mac = kMac},
     .input = {.ticks = 22},
     .after = {.state = kIdle, .phase = kNoSetPhase, .waiting = 0,
               .limit = 20, .counter = 1, .actionEnabled = true,
               .macEntry = kMac, .ipEntry = "", .ssidEntry = "",
               .boxes = {{'A', "Zerant", "Device does not answer"}}}},

    // Readback waiting.
    {.name = "ForeignReadbackKeepsWaiting",
     .from = From::ReadbackWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7", .ssid = "home"},
     .input = {.datagram = kForeign},
     .after = {.state = kSet, .phase = kSetIpPhase, .waiting = 1,
               .limit = 40, .counter = 3, .actionEnabled = false,
               .macEntry = kMac, .ipEntry = "127.0.0.7", .ssidEntry = "home"}},
    {.name = "SameAddressWithSsidSendsSetSsid",
     .from = From::ReadbackWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7", .ssid = "home"},
     .input = {.datagram = kReply7},
     .after = {.state = kSet, .phase = kSsidPhase, .waiting = 1,
               .limit = 40, .counter = 0, .actionEnabled = false,
               .macEntry = kMac, .ipEntry = "127.0.0.7", .ssidEntry = "home",
               .unicast = {{"127.0.0.7", kSetSsidHomeRequest}}}},
    {.name = "SameAddressWithoutSsidEndsSilently",
     .from = From::ReadbackWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.000.000.007"},
     .input = {.datagram = kReply7},
     .after = {.state = kIdle, .phase = kSetIpPhase, .waiting = 0,
               .limit = 40, .counter = 3, .actionEnabled = true,
               .macEntry = kMac, .ipEntry = "127.0.0.7", .ssidEntry = ""}},
    {.name = "OtherAddressAnsweredNoKeepsTypedAddress",
     .from = From::ReadbackWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7", .ssid = "home"},
     .input = {.datagram = kReply9, .answer = IDNO},
     .after = {.state = kIdle, .phase = kSetIpPhase, .waiting = 0,
               .limit = 40, .counter = 3, .actionEnabled = true,
               .macEntry = kMac, .ipEntry = "127.0.0.7", .ssidEntry = "home",
               .boxes = {kQuestion9}}},
    {.name = "OtherAddressAnsweredYesSendsSsidToReportedAddress",
     .from = From::ReadbackWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7", .ssid = "home"},
     .input = {.datagram = kReply9, .answer = IDYES},
     .after = {.state = kSet, .phase = kSsidPhase, .waiting = 1,
               .limit = 40, .counter = 0, .actionEnabled = false,
               .macEntry = kMac, .ipEntry = "127.0.0.9", .ssidEntry = "home",
               .boxes = {kQuestion9},
               .unicast = {{"127.0.0.9", kSetSsidHomeRequest}}}},
    {.name = "OtherAddressAnsweredYesWithoutSsidEnds",
     .from = From::ReadbackWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7"},
     .input = {.datagram = kReply9, .answer = IDYES},
     .after = {.state = kIdle, .phase = kSetIpPhase, .waiting = 0,
               .limit = 40, .counter = 3, .actionEnabled = true,
               .macEntry = kMac, .ipEntry = "127.0.0.9", .ssidEntry = "",
               .boxes = {kQuestion9}}},
    {.name = "ReadbackTimesOut",
     .from = From::ReadbackWaiting, .event = Event::Ticks,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7", .ssid = "home"},
     .input = {.ticks = 42},
     .after = {.state = kIdle, .phase = kSetIpPhase, .waiting = 0,
               .limit = 40, .counter = 1, .actionEnabled = true,
               .macEntry = kMac, .ipEntry = "", .ssidEntry = "home",
               .boxes = {{'A', "Zerant", "Device does not answer for SET IP"}}}},

    // SSID waiting.
    {.name = "SsidStepIgnoresOtherKinds",
     .from = From::SsidWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7", .ssid = "home"},
     .input = {.datagram = kReply7},
     .after = {.state = kSet, .phase = kSsidPhase, .waiting = 1,
               .limit = 40, .counter = 3, .actionEnabled = false,
               .macEntry = kMac, .ipEntry = "127.0.0.7", .ssidEntry = "home"}},
    {.name = "SsidStatus0",
     .from = From::SsidWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7", .ssid = "home"},
     .input = {.datagram = SsidResult(0)},
     .after = {.state = kIdle, .phase = kSsidPhase, .waiting = 0,
               .limit = 40, .counter = 3, .actionEnabled = true,
               .macEntry = kMac, .ipEntry = "127.0.0.7", .ssidEntry = "home",
               .boxes = {{'W', "Zerant", "SSID was successfully set"}}}},
    {.name = "SsidStatus1",
     .from = From::SsidWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7", .ssid = "home"},
     .input = {.datagram = SsidResult(1)},
     .after = {.state = kIdle, .phase = kSsidPhase, .waiting = 0,
               .limit = 40, .counter = 3, .actionEnabled = true,
               .macEntry = kMac, .ipEntry = "127.0.0.7", .ssidEntry = "home",
               .boxes = {{'W', "Zerant", "SSID update failed: Invalid configuration"}}}},
    {.name = "SsidStatus2",
     .from = From::SsidWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7", .ssid = "home"},
     .input = {.datagram = SsidResult(2)},
     .after = {.state = kIdle, .phase = kSsidPhase, .waiting = 0,
               .limit = 40, .counter = 3, .actionEnabled = true,
               .macEntry = kMac, .ipEntry = "127.0.0.7", .ssidEntry = "home",
               .boxes = {{'W', "Zerant", "SSID update failed: Already configured"}}}},
    {.name = "SsidStatus200",
     .from = From::SsidWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7", .ssid = "home"},
     .input = {.datagram = SsidResult(200)},
     .after = {.state = kIdle, .phase = kSsidPhase, .waiting = 0,
               .limit = 40, .counter = 3, .actionEnabled = true,
               .macEntry = kMac, .ipEntry = "127.0.0.7", .ssidEntry = "home",
               .boxes = {{'W', "Zerant", "Invalid response from device"}}}},
    {.name = "SsidStepTimesOut",
     .from = From::SsidWaiting, .event = Event::Ticks,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7", .ssid = "home"},
     .input = {.ticks = 42},
     .after = {.state = kIdle, .phase = kSsidPhase, .waiting = 0,
               .limit = 40, .counter = 1, .actionEnabled = true,
               .macEntry = kMac, .ipEntry = "", .ssidEntry = "",
               .boxes = {{'A', "Zerant", "Device does not answer for SET SSID"}}}},

    // The verdict comes only from the address the SET SSID went to; its MAC
    // field is not looked at.
    {.name = "SsidVerdictFromAnotherHostIgnored",
     .from = From::SsidWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7", .ssid = "home"},
     .input = {.datagram = SsidResult(0), .source = "127.0.0.1"},
     .after = {.state = kSet, .phase = kSsidPhase, .waiting = 1,
               .limit = 40, .counter = 3, .actionEnabled = false,
               .macEntry = kMac, .ipEntry = "127.0.0.7", .ssidEntry = "home"}},
    {.name = "LateSetIpAckFromTheOldAddressIgnored",
     .from = From::SsidWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7", .ssid = "home"},
     .input = {.datagram = SsidResult(0), .source = "127.0.0.7", .answer = IDYES,
               .readback = kReply9},
     .after = {.state = kSet, .phase = kSsidPhase, .waiting = 1,
               .limit = 40, .counter = 3, .actionEnabled = false,
               .macEntry = kMac, .ipEntry = "127.0.0.9", .ssidEntry = "home"}},
    {.name = "SsidVerdictFromTheReportedAddressCounts",
     .from = From::SsidWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7", .ssid = "home"},
     .input = {.datagram = SsidResult(1), .source = "127.0.0.9", .answer = IDYES,
               .readback = kReply9},
     .after = {.state = kIdle, .phase = kSsidPhase, .waiting = 0,
               .limit = 40, .counter = 3, .actionEnabled = true,
               .macEntry = kMac, .ipEntry = "127.0.0.9", .ssidEntry = "home",
               .boxes = {{'W', "Zerant", "SSID update failed: Invalid configuration"}}}},
    {.name = "SsidVerdictWithAnotherMacFromTheDeviceCounts",
     .from = From::SsidWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7", .ssid = "home"},
     .input = {.datagram = DeviceReply("00 00 00 00 00 00", "00 00 00 00", 0x42, 0)},
     .after = {.state = kIdle, .phase = kSsidPhase, .waiting = 0,
               .limit = 40, .counter = 3, .actionEnabled = true,
               .macEntry = kMac, .ipEntry = "127.0.0.7", .ssidEntry = "home",
               .boxes = {{'W', "Zerant", "SSID was successfully set"}}}},

    // What is shown and where the SSID goes is the address the question
    // showed, whatever is read while it is open.
    {.name = "ForeignDatagramDuringTheQuestionDoesNotRedirectTheSsid",
     .from = From::ReadbackWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7", .ssid = "home"},
     .input = {.datagram = kReply9, .answer = IDYES,
               .duringBox = kForeign66, .duringBoxSource = "127.0.0.66"},
     .after = {.state = kSet, .phase = kSsidPhase, .waiting = 1,
               .limit = 40, .counter = 0, .actionEnabled = false,
               .macEntry = kMac, .ipEntry = "127.0.0.9", .ssidEntry = "home",
               .boxes = {kQuestion9},
               .unicast = {{"127.0.0.9", kSetSsidHomeRequest}}}},
    {.name = "ForeignDatagramDuringTheQuestionWithoutSsidShowsTheAskedAddress",
     .from = From::ReadbackWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7"},
     .input = {.datagram = kReply9, .answer = IDYES,
               .duringBox = kForeign66, .duringBoxSource = "127.0.0.66"},
     .after = {.state = kIdle, .phase = kSetIpPhase, .waiting = 0,
               .limit = 40, .counter = 3, .actionEnabled = true,
               .macEntry = kMac, .ipEntry = "127.0.0.9", .ssidEntry = "",
               .boxes = {kQuestion9}}},
    {.name = "NestedQuestionsEachSendToTheAddressTheyShowed",
     .from = From::ReadbackWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7", .ssid = "home"},
     .input = {.datagram = kReply9, .answer = IDYES,
               .duringBox = DeviceReply(kMacHex, "7f 00 00 0a")},
     .after = {.state = kSet, .phase = kSsidPhase, .waiting = 1,
               .limit = 40, .counter = 0, .actionEnabled = false,
               .macEntry = kMac, .ipEntry = "127.0.0.9", .ssidEntry = "home",
               .boxes = {kQuestion9, kQuestion10},
               .unicast = {{"127.0.0.10", kSetSsidHomeRequest},
                           {"127.0.0.9", kSetSsidHomeRequest}}}},

    // A readback that reports a group, broadcast or otherwise no host's
    // address ends the exchange before any question, and nothing is sent there.
    {.name = "MulticastReadbackAddressRefused",
     .from = From::ReadbackWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7", .ssid = "home"},
     .input = {.datagram = DeviceReply(kMacHex, "e0 00 01 28")},
     .after = {.state = kIdle, .phase = kSetIpPhase, .waiting = 0,
               .limit = 40, .counter = 3, .actionEnabled = true,
               .macEntry = kMac, .ipEntry = "127.0.0.7", .ssidEntry = "home",
               .boxes = {kInvalidResponse}}},
    {.name = "BroadcastReadbackAddressRefusedWithoutSsid",
     .from = From::ReadbackWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7"},
     .input = {.datagram = DeviceReply(kMacHex, "ff ff ff ff")},
     .after = {.state = kIdle, .phase = kSetIpPhase, .waiting = 0,
               .limit = 40, .counter = 3, .actionEnabled = true,
               .macEntry = kMac, .ipEntry = "127.0.0.7", .ssidEntry = "",
               .boxes = {kInvalidResponse}}},
    {.name = "ZeroNetworkReadbackAddressRefused",
     .from = From::ReadbackWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7", .ssid = "home"},
     .input = {.datagram = DeviceReply(kMacHex, "00 00 00 00")},
     .after = {.state = kIdle, .phase = kSetIpPhase, .waiting = 0,
               .limit = 40, .counter = 3, .actionEnabled = true,
               .macEntry = kMac, .ipEntry = "127.0.0.7", .ssidEntry = "home",
               .boxes = {kInvalidResponse}}},
    {.name = "ReservedReadbackAddressRefused",
     .from = From::ReadbackWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7", .ssid = "home"},
     .input = {.datagram = DeviceReply(kMacHex, "f0 00 00 01")},
     .after = {.state = kIdle, .phase = kSetIpPhase, .waiting = 0,
               .limit = 40, .counter = 3, .actionEnabled = true,
               .macEntry = kMac, .ipEntry = "127.0.0.7", .ssidEntry = "home",
               .boxes = {kInvalidResponse}}},
    {.name = "TypedGroupAddressReadBackRefused",
     .from = From::ReadbackWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "224.0.1.40", .ssid = "home"},
     .input = {.datagram = DeviceReply(kMacHex, "e0 00 01 28")},
     .after = {.state = kIdle, .phase = kSetIpPhase, .waiting = 0,
               .limit = 40, .counter = 3, .actionEnabled = true,
               .macEntry = kMac, .ipEntry = "224.0.1.40", .ssidEntry = "home",
               .boxes = {kInvalidResponse}}},
    {.name = "LastHostBeforeTheGroupsIsUnicast",
     .from = From::ReadbackWaiting, .event = Event::Datagram,
     .action = {.getMode = false, .mac = kMac, .ip = "127.0.0.7"},
     .input = {.datagram = DeviceReply(kMacHex, "df ff ff fe"), .answer = IDNO},
     .after = {.state = kIdle, .phase = kSetIpPhase, .waiting = 0,
               .limit = 40, .counter = 3, .actionEnabled = true,
               .macEntry = kMac, .ipEntry = "127.0.0.7", .ssidEntry = "",
               .boxes = {{'Q', "Configuration Error",
                          "Device has a different IP assigned: 223.255.255.254 \nDo you wish to continue?"}}}},
};
// clang-format on

class TransitionTable : public ExchangeTest, public ::testing::WithParamInterface<TransitionCase> {
protected:
    // Drives the window into the row's starting situation and forgets what
    // that took (boxes and datagrams).
    void Reach(const TransitionCase& c) {
        // Idle needs no step, and the row's texts are then left for Fire to type. The other
        // situations are reached by running a real exchange through the window, not by setting
        // members, so the sockets, entries and counter agree with the state.
        switch (c.from) {
            case From::Idle:
                break;
            case From::IdleAfterLookup:
            case From::LookupWaiting:
                // The row's own spelling of the MAC starts the lookup, which is how an upper-case
                // entry gets compared with the device's reply.
                StartLookup(c.action.mac);
                if (c.from == From::IdleAfterLookup)
                    Deliver(kReply7);
                break;
            case From::ReadbackWaiting:
            case From::SsidWaiting:
                // The arguments are address, SSID, MAC, which is not the order of the members in
                // ActionTexts.
                StartSet(c.action.ip, c.action.ssid, c.action.mac);
                // This readback may open a question, which the callback answers with the row's
                // answer. The row has to say IDYES for an address other than the typed one, or the
                // SSID step is not reached.
                if (c.from == From::SsidWaiting)
                    Deliver(c.input.readback.empty() ? kReply7 : c.input.readback);
                break;
        }
        // Both sockets are emptied here so that the requests of the starting exchange are not
        // counted as sent by the event.
        group->Drain(20);
        ssidPort->Drain(20);
        // The boxes are cleared before the extra ticks, not after them, so a box wrongly opened by
        // those ticks still fails the row. Three ticks stay far below both limits.
        host.boxes.clear();
        // A few idle or waiting ticks: what the event does to the counter shows.
        if (c.event != Event::Ticks)
            Ticks(3);
    }

    // Enters exactly one event and checks nothing itself. Any box it opens runs the callback
    // before this method returns, so a second datagram can be handled in the middle of it.
    void Fire(const TransitionCase& c) {
        switch (c.event) {
            case Event::Action:
                // The mode is chosen before the texts are typed, because a mode click can change
                // an entry: choosing the get mode empties the IP address. Rows in get mode click
                // nothing and rely on the window opening in that mode.
                if (!c.action.getMode)
                    Click(IDC_SET_PARAMS_MODE);
                // The three texts are typed even when empty, so the entries hold what the row says
                // and nothing else when the action is clicked.
                Type(IDC_MAC_ID, c.action.mac);
                Type(IDC_IP_ADDRESS, c.action.ip);
                Type(IDC_SSID, c.action.ssid);
                Click(IDC_ACTION);
                break;
            case Event::Datagram:
                Deliver(c.input.datagram, c.input.source);
                break;
            case Event::Ticks:
                Ticks(c.input.ticks);
                break;
        }
    }
};

TEST_P(TransitionTable, Row) {
    const TransitionCase& c = GetParam();
    Open();
    // Keeps the callback from delivering the second datagram into a question that belongs to
    // Reach.
    bool inFire = false;
    bool secondSent = false;
    // Called while a box is open, and its return value is the button pressed. Because it can
    // deliver a datagram, it can be entered again from within itself.
    host.onBox = [&](const BoxRequest& box) {
        if (inFire && !secondSent && !c.input.duringBox.empty()) {
            // Must be set before Deliver. In the nested row the second datagram opens a question
            // of its own, which enters this callback again; with the flag still false it would
            // deliver the datagram again without end.
            secondSent = true;
            Deliver(c.input.duringBox, c.input.duringBoxSource);
        }
        return box.buttons == BoxButtons::YesNo ? c.input.answer : IDOK;
    };
    Reach(c);
    inFire = true;
    Fire(c);
    // Stops a row from passing without having tested its interruption: if no box opened, the
    // second datagram was not delivered and the other checks would prove little.
    EXPECT_EQ(secondSent, !c.input.duringBox.empty()) << "no box opened for the second datagram";

    const Effects& after = c.after;
    // These checks are EXPECT, so one run reports every member and entry that differs.
    EXPECT_EQ(dlg->m_nState, after.state);
    EXPECT_EQ(dlg->m_nSetPhase, after.phase);
    EXPECT_EQ(dlg->m_bWaiting, after.waiting);
    EXPECT_EQ(dlg->m_nTimeoutTicks, after.limit);
    EXPECT_EQ(dlg->m_nTickCount, after.counter);
    EXPECT_EQ(ActionEnabled(), after.actionEnabled);
    EXPECT_EQ(Entry(IDC_MAC_ID), after.macEntry);
    EXPECT_EQ(Entry(IDC_IP_ADDRESS), after.ipEntry);
    EXPECT_EQ(Entry(IDC_SSID), after.ssidEntry);

    // This one has to be ASSERT, since the loop below indexes the seen boxes by the expected count
    // and would read past the end if fewer had opened.
    ASSERT_EQ(host.boxes.size(), after.boxes.size()) << ::testing::PrintToString(BoxTexts());
    for (std::size_t i = 0; i < after.boxes.size(); ++i) {
        const BoxRequest& seen = host.boxes[i];
        const Box& want = after.boxes[i];
        EXPECT_EQ(seen.text, want.text);
        EXPECT_EQ(seen.caption, want.caption);
        // For an application box the owner and the default button are not compared; for a window
        // box both are.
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

    // Collected first and compared as a whole, so a missing, extra or swapped datagram fails. The
    // set action relies on this: SET IP must arrive before the lookup request that reads it back.
    std::vector<std::string> multicast;
    for (const Datagram& d : group->Drain()) {
        EXPECT_EQ(d.destination, "224.0.1.40");
        multicast.push_back(ToHex(d.bytes));
    }
    EXPECT_EQ(multicast, after.multicast);
    // Pairs are used because they compare and print without further code. They also tie each
    // request to its destination, which matters when the same SSID request goes to two addresses.
    std::vector<std::pair<std::string, std::string>> unicast, wanted;
    for (const Datagram& d : ssidPort->Drain())
        unicast.emplace_back(d.destination, ToHex(d.bytes));
    for (const Unicast& u : after.unicast)
        wanted.emplace_back(u.destination, u.bytes);
    EXPECT_EQ(unicast, wanted);
    // Whatever came in was read: nothing waits at the endpoint.
    EXPECT_EQ(host.PumpSockets(0), 0);
}

INSTANTIATE_TEST_SUITE_P(Controller, TransitionTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TransitionCase>& row) {
                             // The row's name becomes part of the test's name, so it must be
                             // unique, not empty, and made of letters, digits or underscores.
                             return std::string(row.param.name);
                         });

}  // namespace
