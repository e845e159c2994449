// Any datagram handed to the exchange controller, in every situation.
//
// The main window runs over the headless host; each input drives it by real
// actions into one situation, then sends its datagrams over loopback to the
// endpoint's own port and lets the host deliver them, so that every byte goes
// through the endpoint's read as a device's reply would. It runs only inside a
// private network namespace (scripts/netns-run).
//
// Input: byte 0 picks the situation (bits 0-1: idle, lookup waiting, readback
// waiting, SSID waiting), the answer to a question box (bit 2: Yes), whether
// an SSID is typed for the readback (bit 3) and whether the datagrams come
// from another host (bit 4) rather than from the device's own address, to
// which the SET SSID goes; byte 1 gives the ticks
// before the first datagram (0 to 63, so time-outs happen too); bytes 2-3
// split the rest: the first datagram, then a second one that is delivered
// inside the first box that opens (or after the first datagram when none does).
//
// Invariants: no crash or sanitizer report; a lone datagram changes the
// situation exactly as the transition table says (a reply is a datagram of 1
// to 2048 bytes long enough for the fields read: 42 bytes for an address,
// 17 for an SSID verdict, which counts only from the device's address; a
// readback that reports no host's address ends the exchange with "Invalid
// response from device"); a datagram read while the question is open that
// raises no question of its own changes nothing the question's Yes shows;
// and however the datagrams fell, ticks always bring
// the window back to idle with the action button enabled.

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "framework/Application.h"
#include "headless/HeadlessHost.h"
#include "support/MemorySettings.h"
#include "support/PrivateNetwork.h"
#include "support/ReplyDatagram.h"
#include "support/UdpPeer.h"
#include "ui/CZerantDlg.h"
#include "ui/Resources.h"

namespace {

constexpr const char* kTypedMac = "00-40-96-0A-0b-0C";
constexpr unsigned char kMacBytes[6] = {0x00, 0x40, 0x96, 0x0a, 0x0b, 0x0c};
constexpr const char* kTypedIp = "127.0.0.7";
constexpr unsigned char kIpBytes[4] = {127, 0, 0, 7};
// The device's own address (that of kIpBytes), and another host's.
constexpr const char* kDeviceSource = "127.0.0.7";
constexpr const char* kOtherSource = "127.0.0.1";
// Requests go to a port where nobody listens.
constexpr std::uint32_t kRequestPort = 47999;

enum Situation { kIdle, kLookup, kReadback, kSsid };

struct Fixture {
    HeadlessHost host;
    MemorySettings settings;
    Application app{host, settings, "/opt/zerant/Zerant"};
    CDeviceSocket* socket = nullptr;
    CZerantDlg* dlg = nullptr;
    WindowHandle w = kNoWindow;
    // Senders from the device's address and from another host's.
    UdpPeer devicePeer{0, kDeviceSource};
    UdpPeer otherPeer{0, kOtherSource};
    bool fromOther = false;
    unsigned port = 0;

    // Delivered inside the next box that opens.
    const std::uint8_t* pending = nullptr;
    std::size_t pendingSize = 0;
    bool answerYes = false;
    bool deliveredInBox = false;
};

Fixture* g_fixture = nullptr;

void Send(const std::uint8_t* bytes, std::size_t size) {
    UdpPeer& peer = g_fixture->fromOther ? g_fixture->otherPeer : g_fixture->devicePeer;
    FUZZ_CHECK(peer.SendTo("127.0.0.1", g_fixture->port, Bytes(bytes, bytes + size)));
}

// Sends one datagram and lets the host announce it; an empty one is never
// announced, it is only taken off the queue.
void Deliver(const std::uint8_t* bytes, std::size_t size) {
    Send(bytes, size);
    const int delivered = g_fixture->host.PumpSockets(size == 0 ? 0 : 2000);
    FUZZ_CHECK(size == 0 || delivered == 1);
}

Bytes Reply(unsigned char kind, unsigned char status) {
    return ReplyDatagram({.kind = kind,
                          .deviceMac = Bytes(std::begin(kMacBytes), std::end(kMacBytes)),
                          .status = status,
                          .ip = Bytes(std::begin(kIpBytes), std::end(kIpBytes))});
}

int AnswerBox(const BoxRequest& box) {
    Fixture& f = *g_fixture;
    if (f.pending) {
        const std::uint8_t* bytes = f.pending;
        f.pending = nullptr;
        f.deliveredInBox = true;
        Deliver(bytes, f.pendingSize);
    }
    if (box.buttons == BoxButtons::YesNo)
        return f.answerYes ? IDYES : IDNO;
    return IDOK;
}

void Ticks(int n) {
    for (int i = 0; i < n; ++i)
        g_fixture->host.Tick();
}

void BackToIdle() {
    Fixture& f = *g_fixture;
    for (int i = 0; i < 100 && (f.dlg->m_nState != 0 || f.dlg->m_bWaiting != 0); ++i)
        f.host.Tick();
    FUZZ_CHECK(f.dlg->m_nState == 0);
    FUZZ_CHECK(f.dlg->m_bWaiting == 0);
    FUZZ_CHECK(f.host.IsEnabled(f.w, IDC_ACTION));
    f.host.boxes.clear();
}

void StartIn(Situation situation, bool withSsid) {
    Fixture& f = *g_fixture;
    if (situation == kIdle)
        return;
    if (situation == kLookup) {
        f.host.Click(f.w, IDC_GET_IP_MODE);
        f.host.Type(f.w, IDC_MAC_ID, kTypedMac);
        f.host.Click(f.w, IDC_ACTION);
        return;
    }
    f.host.Click(f.w, IDC_SET_PARAMS_MODE);
    f.host.Type(f.w, IDC_MAC_ID, kTypedMac);
    f.host.Type(f.w, IDC_IP_ADDRESS, kTypedIp);
    f.host.Type(f.w, IDC_SSID, withSsid || situation == kSsid ? "home" : "");
    f.host.Click(f.w, IDC_ACTION);
    if (situation == kSsid) {
        const Bytes readback = Reply(0x40, 0);
        const bool fromOther = f.fromOther;
        f.fromOther = false;
        Deliver(readback.data(), readback.size());
        f.fromOther = fromOther;
        FUZZ_CHECK(f.dlg->m_nSetPhase == 2);
    }
}

bool Matches(const std::uint8_t* d, std::size_t n) {
    return n >= 42 && n <= 2048 && std::memcmp(d + 10, kMacBytes, 6) == 0;
}

// An address a device can have: not 0.0.0.0/8, multicast, reserved or broadcast.
bool IsHostAddress(const std::uint8_t* ip) {
    return ip[0] != 0 && ip[0] < 224;
}

std::string Dotted(const std::uint8_t* ip) {
    return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
           std::to_string(ip[3]);
}

const char* Verdict(int status) {
    switch (status) {
        case 0:
            return "SSID was successfully set";
        case 1:
            return "SSID update failed: Invalid configuration";
        case 2:
            return "SSID update failed: Already configured";
        default:
            return "Invalid response from device";
    }
}

// The situation after one datagram, as the transition table gives it.
void CheckLone(Situation situation, bool withSsid, const std::uint8_t* d, std::size_t n,
               const std::string& ipBefore) {
    const Fixture& f = *g_fixture;
    const CZerantDlg& dlg = *f.dlg;
    const std::string ip = f.host.GetText(f.w, IDC_IP_ADDRESS);
    const bool waiting = dlg.m_nState != 0;
    switch (situation) {
        case kIdle:
            FUZZ_CHECK(!waiting && f.host.boxes.empty() && ip == ipBefore);
            return;
        case kLookup:
            FUZZ_CHECK(f.host.boxes.empty());
            if (Matches(d, n)) {
                FUZZ_CHECK(!waiting && dlg.m_bWaiting == 0 && ip == Dotted(d + 38));
                FUZZ_CHECK(f.host.IsEnabled(f.w, IDC_ACTION));
            } else {
                FUZZ_CHECK(dlg.m_nState == 1 && dlg.m_bWaiting == 1 && ip == ipBefore);
            }
            return;
        case kReadback: {
            if (!Matches(d, n)) {
                FUZZ_CHECK(dlg.m_nState == 2 && dlg.m_nSetPhase == 1 && dlg.m_bWaiting == 1);
                FUZZ_CHECK(f.host.boxes.empty() && ip == ipBefore);
                return;
            }
            if (!IsHostAddress(d + 38)) {
                FUZZ_CHECK(f.host.boxes.size() == 1);
                FUZZ_CHECK(f.host.boxes[0].text == "Invalid response from device");
                FUZZ_CHECK(f.host.boxes[0].caption == "Zerant");
                FUZZ_CHECK(!waiting && dlg.m_bWaiting == 0 && ip == ipBefore);
                FUZZ_CHECK(f.host.IsEnabled(f.w, IDC_ACTION));
                return;
            }
            const bool same = std::memcmp(d + 38, kIpBytes, 4) == 0;
            if (!same) {
                FUZZ_CHECK(f.host.boxes.size() == 1);
                FUZZ_CHECK(f.host.boxes[0].text ==
                           "Device has a different IP assigned: " + Dotted(d + 38) +
                               " \nDo you wish to continue?");
                FUZZ_CHECK(f.host.boxes[0].caption == "Configuration Error");
                if (!f.answerYes) {
                    FUZZ_CHECK(!waiting && dlg.m_bWaiting == 0 && ip == ipBefore);
                    return;
                }
            } else {
                FUZZ_CHECK(f.host.boxes.empty());
            }
            FUZZ_CHECK(ip == Dotted(d + 38));
            if (withSsid) {
                FUZZ_CHECK(dlg.m_nState == 2 && dlg.m_nSetPhase == 2 && dlg.m_bWaiting == 1);
            } else {
                FUZZ_CHECK(!waiting && dlg.m_bWaiting == 0);
            }
            return;
        }
        case kSsid:
            if (n >= 17 && n <= 2048 && d[2] == 0x42 && !f.fromOther) {
                FUZZ_CHECK(f.host.boxes.size() == 1);
                FUZZ_CHECK(f.host.boxes[0].text == Verdict(d[16]));
                FUZZ_CHECK(!waiting && dlg.m_bWaiting == 0);
            } else {
                FUZZ_CHECK(f.host.boxes.empty());
                FUZZ_CHECK(dlg.m_nState == 2 && dlg.m_nSetPhase == 2 && dlg.m_bWaiting == 1);
            }
            return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ExitUnlessInPrivateNetwork("fuzz_reply");
    g_fixture = new Fixture;
    Fixture& f = *g_fixture;
    f.settings.values["UDP_PORT"] = kRequestPort;
    f.settings.values["Debug"] = 0;
    f.dlg = new CZerantDlg(f.app, kRequestPort);
    FUZZ_CHECK(f.dlg->Create());
    f.w = f.dlg->Handle();
    f.host.onBox = AnswerBox;

    // A first lookup creates the endpoint's socket; its time-out ends it.
    StartIn(kLookup, false);
    f.port = f.dlg->m_socket.LocalPort();
    FUZZ_CHECK(f.port != 0);
    BackToIdle();

    // Room for the largest datagram in flight at once.
    const int size = 1 << 20;
    for (UdpPeer* peer : {&f.devicePeer, &f.otherPeer})
        setsockopt(peer->Handle(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    Fixture& f = *g_fixture;
    const auto situation = static_cast<Situation>(data[0] & 3);
    const bool withSsid = (data[0] & 8) != 0;
    const int ticks = data[1] & 63;
    const std::size_t rest = size - 4;
    const std::size_t split = std::min<std::size_t>((std::size_t{data[2]} << 8) | data[3], rest);
    const std::uint8_t* first = data + 4;
    f.answerYes = (data[0] & 4) != 0;
    f.fromOther = (data[0] & 16) != 0;
    f.deliveredInBox = false;
    f.pending = split < rest ? first + split : nullptr;
    f.pendingSize = rest - split;

    StartIn(situation, withSsid);
    f.host.boxes.clear();
    const std::string ipBefore = f.host.GetText(f.w, IDC_IP_ADDRESS);
    // Within the limit no time-out is taken: ticks only count.
    const int limit = situation == kLookup ? 21 : 41;
    Ticks(ticks);
    const bool timedOut = situation != kIdle && ticks > limit;
    FUZZ_CHECK(timedOut == !f.host.boxes.empty());
    Deliver(first, split);
    if (!timedOut && rest == split)
        CheckLone(situation, withSsid, first, split, ipBefore);
    // A datagram read while the question was open that raised no question of
    // its own: Yes shows, and the SSID goes to, the address the question showed.
    const std::uint8_t* inBox = first + split;
    if (!timedOut && situation == kReadback && f.deliveredInBox && f.answerYes &&
        Matches(first, split) && IsHostAddress(first + 38) &&
        std::memcmp(first + 38, kIpBytes, 4) != 0 && !Matches(inBox, rest - split)) {
        FUZZ_CHECK(f.host.GetText(f.w, IDC_IP_ADDRESS) == Dotted(first + 38));
        FUZZ_CHECK(!withSsid || std::memcmp(f.dlg->m_abSsidTarget, first + 38, 4) == 0);
    }
    if (f.pending) {
        const std::uint8_t* second = f.pending;
        f.pending = nullptr;
        Deliver(second, f.pendingSize);
    }
    BackToIdle();
    return 0;
}
