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

    // The first request since ClearSendFailure that did not go out, for a
    // caller that reports it (the command line); the window never looks, as
    // it learns of no failed send.
    struct SendFailure {
        int error = 0;    // the platform's error number; 0 while every send went out
        int request = 0;  // which send failed: 1 for the first since the clearing
        bool multicast = false;
        std::string host;  // the destination text and port
        unsigned port = 0;
        const char* call = "";  // the call that failed: "socket", "setsockopt" or "sendto"
        int sends = 0;          // requests sent or tried since the clearing
        int failures = 0;       // how many of them did not go out
        bool lastFailed = false;
    };
    const SendFailure& LastSendFailure() const { return m_sendFailure; }
    void ClearSendFailure();

private:
    void Diagnostic(const std::string& text) const;
    void Diagnostic(const char* format, int error) const;

    void NoteSendFailure(bool multicast, const std::string& host, unsigned port, const char* call,
                         int error);

    Application& m_app;
    SendFailure m_sendFailure;
    // The error of the last CreateClient that failed; 0 after one that succeeded.
    int m_nCreateError = 0;
    const char* m_pCreateCall = "";
};
