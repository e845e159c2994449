// The exchange controller: the operations of the main window that turn the
// action button into requests, match the replies and apply the time-outs.
//
// Every box here is modal and keeps delivering ticks and datagrams while it is
// open, so each operation makes its changes in a fixed order around its boxes
// and, after a box, goes on with the members as they then stand.

#include <cstring>
#include <string>

#include "platform/Application.h"
#include "platform/AsciiCase.h"
#include "ui/CZerantDlg.h"

namespace {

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

const char* SsidVerdict(int status) {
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

void CZerantDlg::OnAction() {
    m_strSourceMac = kZeroMac;
    ExchangeData(true);
    m_packet.SetSourceMac(m_strSourceMac);

    // Both functions begin with the MAC text.
    if (!ValidateMacId()) {
        MessageBox("Invalid MAC ID", "Input Error");
        return;
    }
    if (m_bGetMode != 0) {
        m_nTimeoutTicks = kLookupTimeoutTicks;
        m_nState = 1;
        StartGetIp();
        return;
    }

    m_packet.SetDeviceMac(m_strMacId);
    if (!ValidateIpAddress()) {
        MessageBox("Invalid IP Address", "Input Error");
        return;
    }
    // A SET SSID request that would not fit the request half cannot be built:
    // refuse the whole exchange before anything is sent.
    if (!m_strSsid.empty() && !CDevicePacket::SsidFits(m_strSsid)) {
        MessageBox("SSID too long", "Input Error");
        return;
    }
    m_nSetPhase = 1;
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
    m_nState = 2;
    m_packet.BuildSetIp();
    MulticastAndAwait(*this);
    // The read-back lookup goes out right behind the SET IP request.
    StartGetIp();
}

void CZerantDlg::SendSsid() {
    m_packet.BuildSetSsid();
    m_nSetPhase = 2;
    // Unicast to the address the device reported in its readback.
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

    if (m_nState == 1) {
        if (!AddressReplyFrom(reply, length, m_strMacId))
            return;
        m_bWaiting = 0;
        m_strIpAddress = m_packet.FormatReplyIp();
        ExchangeData(false);
        EnableAction(true);
        m_nState = 0;
        return;
    }
    if (m_nState != 2)
        return;  // idle: read and dropped

    if (m_nSetPhase == 1) {
        if (!AddressReplyFrom(reply, length, m_strMacId))
            return;
        unsigned char typed[4] = {0, 0, 0, 0};
        m_packet.ParseIpText(m_strIpAddress, typed);
        if (std::memcmp(typed, reply + kIpOffset, sizeof typed) != 0) {
            m_bWaiting = 0;
            const std::string question =
                "Device has a different IP assigned: " + m_packet.FormatReplyIp() +
                " \nDo you wish to continue?";
            if (MessageBox(question, "Configuration Error", BoxButtons::YesNo) != IDYES) {
                EnableAction(true);
                m_nState = 0;
                return;
            }
            m_bWaiting = 1;
        }
        // Formatted now: a datagram read while the question was open has
        // replaced the reply half.
        m_strIpAddress = m_packet.FormatReplyIp();
        ExchangeData(false);
        if (!m_strSsid.empty()) {
            SendSsid();
            m_nTickCount = 0;
        } else {
            m_bWaiting = 0;
            EnableAction(true);
            m_nState = 0;
        }
        return;
    }

    if (m_nSetPhase == 2) {
        if (length < kMinSsidReply)
            return;
        if (reply[kKindOffset] != kSsidReplyKind)
            return;
        const int status = m_packet.ReplyStatus();
        m_bWaiting = 0;
        MessageBox(SsidVerdict(status));
        EnableAction(true);
        m_nState = 0;
    }
}

void CZerantDlg::OnTimerTick() {
    if (m_nTickCount > m_nTimeoutTicks && m_bWaiting != 0) {
        const char* message = "Device does not answer";
        bool clearSsid = false;
        if (m_nState != 1) {
            m_nState = 2;
            if (m_nSetPhase == 1) {
                message = "Device does not answer for SET IP";
            } else if (m_nSetPhase == 2) {
                message = "Device does not answer for SET SSID";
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
        m_nState = 0;
    }
    ++m_nTickCount;
}
