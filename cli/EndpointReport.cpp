/*
 * Gathers what the endpoint tells it into counters, the first send failure and a short list of
 * senders. OnSendTried must come before OnSendFailed for the same request, because the failure
 * takes its number from the count of sends.
 */
#include "EndpointReport.h"

#include <algorithm>

#include "system/AsyncSocket.h"

void EndpointReport::OnSendTried() {
    ++m_sendFailure.sends;
    m_sendFailure.lastFailed = false;
}

void EndpointReport::OnSendFailed(bool multicast, const std::string& host, unsigned port,
                                  const char* call, int error) {
    ++m_sendFailure.failures;
    m_sendFailure.lastFailed = true;
    if (m_sendFailure.error != 0)
        return;  // the first failure is the one to report
    // Zero stands for "no failure yet", so a failure without a number needs another value to be
    // kept.
    m_sendFailure.error = error != 0 ? error : AsyncSocket::kErrInvalid;
    m_sendFailure.request = m_sendFailure.sends;
    m_sendFailure.multicast = multicast;
    m_sendFailure.host = host;
    m_sendFailure.port = port;
    m_sendFailure.call = call && *call ? call : "socket";
}

void EndpointReport::OnDatagram(const std::string& sender) {
    ++m_datagrams;
    // A sender already listed, or one past the limit, still counts as a datagram.
    if (m_senders.size() < kMaxSenders &&
        std::find(m_senders.begin(), m_senders.end(), sender) == m_senders.end())
        m_senders.push_back(sender);
}
