#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

    // What the requests so far did, for explaining a silence: the interfaces
    // the last multicast left by ("eth1 (10.0.0.5)", empty when the system
    // chose), and the senders of the datagrams received, in order of first
    // arrival (at most kMaxSenders).
    static constexpr std::size_t kMaxSenders = 8;
    std::vector<std::string> m_sentBy;
    std::vector<std::string> m_senders;
    int m_nDatagrams = 0;

    // The first request since ClearSendFailure that did not go out, for a
    // caller that reports it (the command line); the window never looks, as
    // it learns of no failed send.
    struct SendFailure {
        int error = 0;    // the platform's error number; 0 while every send went out
        int request = 0;  // which send failed: 1 for the first since the clearing
        bool multicast = false;
        std::string host;  // the destination text and port
        unsigned port = 0;
        // The call that failed: "socket", "setsockopt", "sendto", or "interface"
        // when the chosen interface (or every one) cannot carry the request.
        const char* call = "";
        int sends = 0;     // requests sent or tried since the clearing
        int failures = 0;  // how many of them did not go out
        bool lastFailed = false;
    };
    const SendFailure& LastSendFailure() const { return m_sendFailure; }
    void ClearSendFailure();

private:
    bool ChoosesInterface() const { return m_bAllInterfaces || !m_strInterface.empty(); }
    int SendByEveryInterface(unsigned port);
    void Diagnostic(const std::string& text) const;
    void Diagnostic(const char* format, int error, const std::string& by = {}) const;

    void NoteSendFailure(bool multicast, const std::string& host, unsigned port, const char* call,
                         int error);

    Application& m_app;
    SendFailure m_sendFailure;
    // The error of the last CreateClient that failed; 0 after one that succeeded.
    int m_nCreateError = 0;
    const char* m_pCreateCall = "";
};
