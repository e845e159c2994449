// The exchange controller: the operations of the main window that turn the
// action button into requests, match the replies and apply the time-outs.
//
// Every box here is modal and keeps delivering ticks and datagrams while it is
// open, so each operation makes its changes in a fixed order around its boxes
// and, after a box, goes on with the members as they then stand.

#include <cstring>
#include <string>

#include "exchange/ExchangeMessages.h"
#include "framework/Application.h"
#include "system/AsciiCase.h"
#include "ui/CZerantDlg.h"

namespace {

using namespace ExchangeMessages;

constexpr const char* kZeroMac = "00-00-00-00-00-00";
constexpr std::uint32_t kLookupTimeoutTicks = 20;
constexpr std::uint32_t kSetTimeoutTicks = 40;

constexpr std::size_t kKindOffset = CDevicePacket::kReplyKindOffset;
constexpr std::size_t kMacOffset = CDevicePacket::kReplyMacOffset;
constexpr std::size_t kStatusOffset = CDevicePacket::kReplyStatusOffset;
constexpr std::size_t kIpOffset = CDevicePacket::kReplyIpOffset;
constexpr unsigned char kSsidReplyKind = 0x42;
// The shortest datagrams that hold the fields a state reads.
constexpr std::int32_t kMinAddressReply = kIpOffset + 4;   // MAC and IP address
constexpr std::int32_t kMinSsidReply = kStatusOffset + 1;  // kind and status

// A datagram that holds a MAC and an IP address and names the typed device.
bool AddressReplyFrom(const unsigned char* reply, std::int32_t length, const std::string& mac) {
    return length >= kMinAddressReply &&
           EqualIgnoringAsciiCase(CDevicePacket::FormatMac(reply + kMacOffset), mac);
}

// An address a device can have and a SET SSID may be unicast to: not in
// 0.0.0.0/8, nor multicast (224.0.0.0/4), nor reserved or broadcast
// (240.0.0.0/4, 255.255.255.255 among them). Loopback counts as a host.
bool IsUnicastHost(const unsigned char* ip) {
    return ip[0] != 0 && ip[0] < 224;
}

// Multicasts the request just built, with the reply half to receive into,
// and waits for the answer: button disabled, counter restarted.
void MulticastAndAwait(CZerantDlg& dlg) {
    CDeviceSocket& socket = dlg.m_socket;
    socket.m_pSendBuf = dlg.m_packet.m_pRequest;
    socket.m_nSendLen = dlg.m_packet.RequestLength();
    socket.m_pRecvBuf = dlg.m_packet.m_pReply;
    socket.m_nRecvSize = static_cast<std::int32_t>(CDevicePacket::kHalfSize);
    socket.SendRequest();
    dlg.EnableAction(false);
    dlg.m_nTickCount = 0;
    dlg.m_bWaiting = 1;
}

}  // namespace

bool CZerantDlg::CheckEntries() {
    // Both functions begin with the MAC text.
    if (!ValidateMacId()) {
        MessageBox(kInvalidMacId, kInputErrorCaption);
        return false;
    }
    if (m_bGetMode != 0)
        return true;
    if (!ValidateIpAddress()) {
        MessageBox(kInvalidIpAddress, kInputErrorCaption);
        return false;
    }
    // A SET SSID request that would not fit the request half cannot be built:
    // refuse the whole exchange before anything is sent.
    if (!m_strSsid.empty() && !CDevicePacket::SsidFits(m_strSsid)) {
        MessageBox(kSsidTooLong, kInputErrorCaption);
        return false;
    }
    return true;
}

void CZerantDlg::OnAction() {
    m_strSourceMac = kZeroMac;
    ExchangeData(true);
    m_packet.SetSourceMac(m_strSourceMac);

    if (!CheckEntries())
        return;
    if (m_bGetMode != 0) {
        m_nTimeoutTicks = kLookupTimeoutTicks;
        m_nState = kLookup;
        StartGetIp();
        return;
    }

    m_packet.SetDeviceMac(m_strMacId);
    m_nSetPhase = kSetIpPhase;
    m_nTimeoutTicks = kSetTimeoutTicks;
    m_packet.SetIpText(m_strIpAddress);
    if (!m_strSsid.empty())
        m_packet.SetSsidText(m_strSsid);
    StartSetIp();
}

void CZerantDlg::StartGetIp() {
    m_packet.SetDeviceMac(m_strMacId);
    m_packet.BuildGetIp();
    MulticastAndAwait(*this);
}

void CZerantDlg::StartSetIp() {
    m_nState = kSet;
    m_packet.BuildSetIp();
    MulticastAndAwait(*this);
    // The read-back lookup goes out right behind the SET IP request.
    StartGetIp();
}

void CZerantDlg::SendSsid() {
    m_packet.BuildSetSsid();
    m_nSetPhase = kSsidPhase;
    // Unicast to the address the device reported in its readback, which the
    // IP entry's text holds now; its verdict must come from there.
    m_packet.ParseIpText(m_strIpAddress, m_abSsidTarget);
    m_socket.DoSend(m_strIpAddress);
}

void CZerantDlg::OnReceiveReply() {
    // Only a datagram read now can answer: a failed read (nothing waiting, an
    // error, a datagram too long for the reply half) leaves the reply half
    // holding an earlier reply, which must not complete this exchange.
    if (m_socket.DoReceive() != 0)
        return;
    const std::int32_t length = m_socket.m_nLastRecvLen;
    const unsigned char* reply = m_packet.m_pReply;

    if (m_nState == kLookup) {
        if (!AddressReplyFrom(reply, length, m_strMacId))
            return;
        m_bWaiting = 0;
        m_strIpAddress = m_packet.FormatReplyIp();
        ExchangeData(false);
        EnableAction(true);
        m_nState = kIdle;
        return;
    }
    if (m_nState != kSet)
        return;  // idle: read and dropped

    if (m_nSetPhase == kSetIpPhase) {
        if (!AddressReplyFrom(reply, length, m_strMacId))
            return;
        // The address this readback reports, kept apart from the reply half:
        // a question box reads further datagrams into it, and whatever is
        // shown and asked for afterwards is the address the decision was made on.
        unsigned char reported[4];
        std::memcpy(reported, reply + kIpOffset, sizeof reported);
        const std::string reportedIp = CDevicePacket::FormatIp(reported);
        // A group or broadcast address is no device's: the SSID must not go there.
        if (!IsUnicastHost(reported)) {
            m_bWaiting = 0;
            ExchangeData(false);  // the typed address again
            MessageBox(kInvalidResponse);
            EnableAction(true);
            m_nState = kIdle;
            return;
        }
        unsigned char typed[4] = {0, 0, 0, 0};
        m_packet.ParseIpText(m_strIpAddress, typed);
        if (std::memcmp(typed, reported, sizeof typed) != 0) {
            m_bWaiting = 0;
            const std::string question = DifferentIpQuestion(reportedIp);
            if (MessageBox(question, kConfigurationErrorCaption, BoxButtons::YesNo) != IDYES) {
                EnableAction(true);
                m_nState = kIdle;
                return;
            }
            m_bWaiting = 1;
        }
        m_strIpAddress = reportedIp;
        ExchangeData(false);
        if (!m_strSsid.empty()) {
            SendSsid();
            m_nTickCount = 0;
        } else {
            m_bWaiting = 0;
            EnableAction(true);
            m_nState = kIdle;
        }
        return;
    }

    if (m_nSetPhase == kSsidPhase) {
        if (length < kMinSsidReply)
            return;
        if (reply[kKindOffset] != kSsidReplyKind)
            return;
        // Only the device that was asked gives the verdict; the MAC field is
        // not compared, as devices may leave it empty.
        if (std::memcmp(m_socket.m_abLastRecvAddr, m_abSsidTarget, sizeof m_abSsidTarget) != 0)
            return;
        const int status = m_packet.ReplyStatus();
        m_bWaiting = 0;
        MessageBox(SsidVerdict(status));
        EnableAction(true);
        m_nState = kIdle;
    }
}

void CZerantDlg::OnTimerTick() {
    if (m_nTickCount > m_nTimeoutTicks && m_bWaiting != 0) {
        const char* message = kNoAnswer;
        bool clearSsid = false;
        if (m_nState != kLookup) {
            m_nState = kSet;
            if (m_nSetPhase == kSetIpPhase) {
                message = kNoAnswerSetIp;
            } else if (m_nSetPhase == kSsidPhase) {
                message = kNoAnswerSetSsid;
                clearSsid = true;
            }
            // Any other phase: only when a reply completed a lookup while a
            // box inside its send was open and no set exchange has run yet;
            // it ends as a lookup time-out does.
        }
        m_nTickCount = 0;
        m_bWaiting = 0;
        App().MessageBox(message);
        m_strIpAddress.clear();
        if (clearSsid)
            m_strSsid.clear();
        ExchangeData(false);
        EnableAction(true);
        m_nState = kIdle;
    }
    ++m_nTickCount;
}
