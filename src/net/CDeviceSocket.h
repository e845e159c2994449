#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/EndpointSettings.h"
#include "platform/AsyncSocket.h"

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
    // What the reading at construction refused, one line each (see
    // ReadUdpPort); no box shows it, zerant-cli --debug prints it.
    std::vector<std::string> m_settingsNotes;

private:
    void Diagnostic(const std::string& text) const;
    void Diagnostic(const char* format, int error) const;

    Application& m_app;
};
