#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "net/EndpointObserver.h"

// What the window's endpoint did, as the command line reports it: the first
// request that did not go out since Clear, the interfaces the last multicast
// left by, and who answered.
class EndpointReport : public EndpointObserver {
public:
    // The first request since Clear that did not go out.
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

    // The senders remembered, in order of first arrival.
    static constexpr std::size_t kMaxSenders = 8;

    const SendFailure& LastSendFailure() const { return m_sendFailure; }
    // Forgets the failures before an exchange; what was sent and seen stays.
    void ClearSendFailure() { m_sendFailure = SendFailure{}; }

    // The interfaces the last multicast left by ("eth1 (10.0.0.5)", empty
    // when the system chose).
    const std::vector<std::string>& SentBy() const { return m_sentBy; }
    // The senders of the datagrams received, in order of first arrival (at
    // most kMaxSenders), and how many datagrams came.
    const std::vector<std::string>& Senders() const { return m_senders; }
    int Datagrams() const { return m_datagrams; }

    void OnSendTried() override;
    void OnSendFailed(bool multicast, const std::string& host, unsigned port, const char* call,
                      int error) override;
    void OnMulticastBegins() override { m_sentBy.clear(); }
    void OnMulticastLeftBy(const std::string& by) override { m_sentBy.push_back(by); }
    void OnDatagram(const std::string& sender) override;

private:
    SendFailure m_sendFailure;
    std::vector<std::string> m_sentBy;
    std::vector<std::string> m_senders;
    int m_datagrams = 0;
};
