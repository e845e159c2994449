#include "net/CDeviceSocket.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "framework/Application.h"
#include "framework/Host.h"
#include "net/EndpointSettings.h"
#include "net/ReplyReceiver.h"
#include "system/NetworkInterfaces.h"
#include "system/SettingsStore.h"

namespace {

constexpr int kMulticastTtl = 255;

// The four bytes of a dotted IPv4 text as the socket layer gives a sender;
// false (bytes 0) for anything else.
bool DottedToBytes(const std::string& text, unsigned char* bytes) {
    unsigned value[4] = {0, 0, 0, 0};
    int group = 0;
    int digits = 0;
    for (const char c : text) {
        if (c == '.' && digits > 0 && group < 3) {
            ++group;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 3) {
            value[group] = value[group] * 10 + static_cast<unsigned>(c - '0');
            ++digits;
        } else {
            group = -1;
            break;
        }
    }
    const bool ok = group == 3 && digits > 0 && value[0] <= 255 && value[1] <= 255 &&
                    value[2] <= 255 && value[3] <= 255;
    for (int i = 0; i < 4; ++i)
        bytes[i] = ok ? static_cast<unsigned char>(value[i]) : 0;
    return ok;
}

}  // namespace

CDeviceSocket::CDeviceSocket(Application& app, std::uint32_t udpPort)
    : AsyncSocket(app.GetHost()), m_nPort(udpPort), m_app(app) {
    // Start-up has started the layer already; this normally does nothing.
    if (!SocketLayer::Start())
        m_app.MessageBox("AfxSocketInit failed");

    // When the fixed path does not open, the reading gives the start-up's port
    // and Debug 0.
    EndpointSettings settings = ReadEndpointSettings(m_app.Settings(), udpPort);
    if (!settings.opened) {
        std::string text = m_app.Settings().ErrorText(settings.error);
        if (text.empty())
            text = "Unknown error " + std::to_string(settings.error);
        BoxRequest box;
        box.owner = kNoWindow;
        box.caption = "Error";
        box.text = text;
        box.buttons = BoxButtons::Ok;
        box.icon = BoxIcon::Information;
        box.defaultButton = IDOK;
        m_app.GetHost().ShowBox(box);
    }
    m_nPort = settings.port;
    m_nDebug = settings.debug;
    m_strInterface = settings.interfaceName;
    m_strInterfaceRefusal = settings.interfaceRefusal;
    m_settingsNotes = std::move(settings.notes);
}

CDeviceSocket::~CDeviceSocket() {
    CloseClient();
}

int CDeviceSocket::CreateClient() {
    if (m_bReady)
        return 0;
    if (!Create(0, FD_ALL_EVENTS, nullptr)) {
        m_nCreateError = GetLastError();
        m_pCreateCall = "socket";
        Diagnostic("CreateClient: Create generated error: %d", m_nCreateError);
        return -1;
    }
    const int on = 1;
    if (!SetSockOpt(kSoBroadcast, &on, sizeof on, kSolSocket)) {
        m_nCreateError = GetLastError();
        m_pCreateCall = "setsockopt";
        Close();  // a half-set-up socket is not kept for the next attempt
        Diagnostic("CreateClient: SetSockOpt generated error: %d", m_nCreateError);
        return -1;
    }
    // A chosen interface needs to know which one each reply came in by.
    if (ChoosesInterface() && !NoteArrivalInterface()) {
        const int error = GetLastError();
        Close();
        Diagnostic("CreateClient: SetSockOpt generated error: %d", error);
        return -1;
    }
    if (!AsyncSelect(FD_READ)) {
        m_nCreateError = GetLastError();
        m_pCreateCall = "socket";
        Close();
        Diagnostic("CreateClient: AsyncSelect generated error: %d", m_nCreateError);
        return -1;
    }
    m_nCreateError = 0;
    m_bReady = true;
    return 0;
}

int CDeviceSocket::DoSend() {
    SendTried();
    const unsigned port = m_nPort & 0xFFFF;
    if (!m_bReady) {
        SendFailed(true, kGroup, port, m_pCreateCall, m_nCreateError);
        Diagnostic("DoSend: Socket is not ready");
        return -1;
    }
    const int ttl = kMulticastTtl;
    if (!SetSockOpt(kIpMulticastTtl, &ttl, sizeof ttl, kIpProtoIp)) {
        const int error = GetLastError();
        SendFailed(true, kGroup, port, "setsockopt", error);
        Diagnostic("DoSend: SetSockOpt generated error: %d", error);
        return -1;
    }
    if (m_bAllInterfaces)
        return SendByEveryInterface(port);
    if (m_pObserver)
        m_pObserver->OnMulticastBegins();
    std::string by;
    if (m_strInterface.empty() && !m_strInterfaceRefusal.empty()) {
        // As with a setting that names no interface: said whatever Debug
        // says, and nothing is sent.
        SendFailed(true, kGroup, port, "interface", kErrInvalid);
        m_app.MessageBox("DoSend: " + m_strInterfaceRefusal);
        return -1;
    }
    if (!m_strInterface.empty()) {
        // Looked up at every request: an interface comes and goes (Wi-Fi, VPN).
        const InterfaceChoice choice = ChooseInterface(ListNetworkInterfaces(), m_strInterface);
        if (!choice.chosen) {
            // A setting that names no usable interface is the user's to mend,
            // so this is said whatever Debug says; nothing is sent.
            SendFailed(true, kGroup, port, "interface", choice.errorNumber);
            m_app.MessageBox("DoSend: Interface " + m_strInterface + ": " + choice.error);
            return -1;
        }
        by = choice.chosen->name + " (" + choice.address + ")";
        if (!SetMulticastInterface(choice.address)) {
            const int error = GetLastError();
            SendFailed(true, kGroup, port, "setsockopt", error);
            Diagnostic("DoSend: SetSockOpt generated error: %d", error, by);
            return -1;
        }
    }
    if (SendTo(m_pSendBuf, m_nSendLen, m_nPort, kGroup, 0) == -1) {
        const int error = GetLastError();
        SendFailed(true, kGroup, port, "sendto", error);
        Diagnostic("DoSend: Multicast SendTo generated error: %d", error, by);
        return -1;
    }
    LeftBy(by);
    return 0;
}

// The request once out of each interface that carries lookups; it counts as
// sent when it left by at least one.
int CDeviceSocket::SendByEveryInterface(unsigned port) {
    if (m_pObserver)
        m_pObserver->OnMulticastBegins();
    const std::vector<NetworkInterface> interfaces = LookupInterfaces(ListNetworkInterfaces());
    if (interfaces.empty()) {
        SendFailed(true, kGroup, port, "interface", NoLookupInterfaceError());
        m_app.MessageBox("DoSend: no interface is up, carries multicast and has an IPv4 address");
        return -1;
    }
    const char* failedCall = "";
    int error = 0;
    bool sent = false;
    for (const NetworkInterface& each : interfaces) {
        const std::string by = each.Describe();
        if (!SetMulticastInterface(each.addresses.front())) {
            failedCall = "setsockopt";
            error = GetLastError();
            Diagnostic("DoSend: SetSockOpt generated error: %d", error, by);
            continue;
        }
        if (SendTo(m_pSendBuf, m_nSendLen, m_nPort, kGroup, 0) == -1) {
            failedCall = "sendto";
            error = GetLastError();
            Diagnostic("DoSend: Multicast SendTo generated error: %d", error, by);
            continue;
        }
        LeftBy(by);
        sent = true;
    }
    if (sent)
        return 0;
    SendFailed(true, kGroup, port, failedCall, error);
    return -1;
}

int CDeviceSocket::DoSend(const std::string& host) {
    SendTried();
    if (!m_bReady) {
        SendFailed(false, host, kSsidPort, m_pCreateCall, m_nCreateError);
        Diagnostic("DoSend: Socket is not ready");
        return -1;
    }
    m_nSendLen = (static_cast<std::int32_t>(m_pSendBuf[0]) << 8) | m_pSendBuf[1];
    std::string by;
    if (ChoosesInterface()) {
        // The device answered by that interface, and its address may be one
        // that no route leads to (a new address on a link of its own): the
        // system then takes it as on that link. 0 leaves it to the routes.
        const unsigned index = LastArrivalInterface();
        if (!SetUnicastInterface(index)) {
            const int error = GetLastError();
            SendFailed(false, host, kSsidPort, "setsockopt", error);
            Diagnostic("DoSend: SetSockOpt generated error: %d", error);
            return -1;
        }
        for (const NetworkInterface& each : ListNetworkInterfaces()) {
            if (index != 0 && each.index == index)
                by = each.Describe();
        }
    }
    if (SendTo(m_pSendBuf, m_nSendLen, kSsidPort, host, 0) == -1) {
        const int error = GetLastError();
        SendFailed(false, host, kSsidPort, "sendto", error);
        Diagnostic("DoSend: SendTo generated error: %d", error, by);
        return -1;
    }
    return 0;
}

// A choice given here replaces the Interface setting, and with it the refusal
// of a setting that could not be read.
void CDeviceSocket::UseInterface(const std::string& nameOrAddress) {
    m_strInterface = nameOrAddress;
    m_strInterfaceRefusal.clear();
    m_bAllInterfaces = false;
}

void CDeviceSocket::UseEveryInterface() {
    m_strInterface.clear();
    m_strInterfaceRefusal.clear();
    m_bAllInterfaces = true;
}

void CDeviceSocket::SendTried() const {
    if (m_pObserver)
        m_pObserver->OnSendTried();
}

void CDeviceSocket::SendFailed(bool multicast, const std::string& host, unsigned port,
                               const char* call, int error) const {
    if (m_pObserver)
        m_pObserver->OnSendFailed(multicast, host, port, call, error);
}

void CDeviceSocket::LeftBy(const std::string& by) const {
    if (m_pObserver)
        m_pObserver->OnMulticastLeftBy(by);
}

int CDeviceSocket::DoReceive() {
    m_nLastRecvLen = 0;
    std::memset(m_abLastRecvAddr, 0, sizeof m_abLastRecvAddr);
    if (!m_bReady) {
        Diagnostic("DoReceive: Socket is not ready");
        return -1;
    }
    std::string sender;
    unsigned senderPort = 0;
    const int got = ReceiveFrom(m_pRecvBuf, m_nRecvSize, sender, senderPort, 0);
    if (got == -1) {
        const int error = GetLastError();
        if (error == kErrWouldBlock)
            return -1;  // nothing waiting
        // The text names the sending side, as the program always has.
        Diagnostic("DoSend: ReceiveFrom generated error: %d", error);
        return -1;
    }
    m_nLastRecvLen = got;
    DottedToBytes(sender, m_abLastRecvAddr);
    if (m_pObserver)
        m_pObserver->OnDatagram(sender);
    return 0;
}

void CDeviceSocket::CloseClient() {
    Close();
    m_bReady = false;
}

void CDeviceSocket::SendRequest() {
    CreateClient();
    DoSend();
}

void CDeviceSocket::OnReadable(int errorCode) {
    if (errorCode == 0 && m_pOwner)
        m_pOwner->OnReceiveReply();
}

void CDeviceSocket::Diagnostic(const std::string& text) const {
    if (m_nDebug != 0)
        m_app.MessageBox(text);
}

// With an interface chosen, a send's diagnostic says which it left by.
void CDeviceSocket::Diagnostic(const char* format, int error, const std::string& by) const {
    if (m_nDebug == 0)
        return;
    char text[128];
    std::snprintf(text, sizeof text, format, error);
    m_app.MessageBox(by.empty() ? std::string(text) : std::string(text) + " (by " + by + ")");
}
