#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/EndpointObserver.h"
#include "net/EndpointSettings.h"
#include "system/AsyncSocket.h"

class Application;
class ReplyReceiver;

// The one UDP endpoint: multicasts requests to 224.0.1.40 on the configured
// port, unicasts SET SSID to a device on port 2887, reads replies into the
// reply buffer and tells its owner when a datagram waits. It reads UDP_PORT
// and Debug once, at construction.
class CDeviceSocket : public AsyncSocket {
public:
    static constexpr const char* kGroup = "224.0.1.40";
    static constexpr unsigned kSsidPort = 2887;

    // udpPort: the port that start-up read (m_nUdpPort).
    CDeviceSocket(Application& app, std::uint32_t udpPort);
    ~CDeviceSocket() override;

    int CreateClient();
    int DoSend();                         // multicast
    int DoSend(const std::string& host);  // unicast to port 2887
    int DoReceive();
    void CloseClient();
    void SendRequest();
    void OnReadable(int errorCode) override;

    unsigned char* m_pSendBuf = nullptr;
    unsigned char* m_pRecvBuf = nullptr;
    std::int32_t m_nSendLen = 0;
    std::int32_t m_nRecvSize = 0;
    bool m_bReady = false;
    std::uint32_t m_nPort = kDefaultUdpPort;
    std::int32_t m_nDebug = 0;
    ReplyReceiver* m_pOwner = nullptr;
    // Length of the datagram that the last successful DoReceive read; 0 when
    // the last DoReceive failed.
    std::int32_t m_nLastRecvLen = 0;
    // Source IPv4 address of that datagram, first group first; 0.0.0.0 when
    // the last DoReceive failed. A reply is judged by who sent it.
    unsigned char m_abLastRecvAddr[4] = {0, 0, 0, 0};
    // What the reading at construction refused, one line each (see
    // ReadUdpPort); no box shows it, zerant-cli --debug prints it.
    std::vector<std::string> m_settingsNotes;

    // Which interface multicast requests leave by. Empty and false: the one
    // the routing table picks for the group, as always. A name or address
    // (the Interface setting, or the command line): that interface alone.
    // m_bAllInterfaces: every interface that is up, carries multicast and has
    // an IPv4 address. With either, the SET SSID unicast leaves by the
    // interface that the last reply came in by.
    std::string m_strInterface;
    bool m_bAllInterfaces = false;
    // Why the Interface setting, there but unreadable, was refused; while it
    // is not empty and no interface is chosen otherwise, nothing is multicast.
    std::string m_strInterfaceRefusal;

    // The operations a caller that drives the window uses in place of the
    // settings (the command line's options): the port, the diagnostics, and
    // which interface multicasts leave by (UseInterface with an empty text:
    // the routes).
    void UsePort(std::uint32_t port) { m_nPort = port; }
    void ShowDiagnostics(bool show) { m_nDebug = show ? 1 : 0; }
    void UseInterface(const std::string& nameOrAddress);
    void UseEveryInterface();

    // Told what the requests do; null (the window) for none. Not owned.
    void SetObserver(EndpointObserver* observer) { m_pObserver = observer; }

private:
    bool ChoosesInterface() const { return m_bAllInterfaces || !m_strInterface.empty(); }
    int SendByEveryInterface(unsigned port);
    void Diagnostic(const std::string& text) const;
    void Diagnostic(const char* format, int error, const std::string& by = {}) const;

    void SendTried() const;
    void SendFailed(bool multicast, const std::string& host, unsigned port, const char* call,
                    int error) const;
    void LeftBy(const std::string& by) const;

    Application& m_app;
    EndpointObserver* m_pObserver = nullptr;
    // The error of the last CreateClient that failed; 0 after one that succeeded.
    int m_nCreateError = 0;
    const char* m_pCreateCall = "";
};
