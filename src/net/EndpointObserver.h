#pragma once

#include <string>

// Told by the endpoint what its requests did, for a caller that reports on
// them (the command line explains a silence and names a request that did not
// go out). The window sets none: it learns of no failed send.
class EndpointObserver {
public:
    virtual ~EndpointObserver() = default;

    // A request is about to be sent (a multicast or the SET SSID unicast).
    virtual void OnSendTried() {}
    // That request did not go out. call is the step that failed: "socket",
    // "setsockopt", "sendto", or "interface" when the chosen interface (or
    // every one) cannot carry it; empty when the socket was never made.
    // error is the platform's error number, 0 when it gave none.
    virtual void OnSendFailed(bool multicast, const std::string& host, unsigned port,
                              const char* call, int error) {
        (void)multicast, (void)host, (void)port, (void)call, (void)error;
    }
    // A multicast is about to leave by the chosen interfaces; each that it
    // left by follows ("eth1 (10.0.0.5)", or empty when the routes chose).
    virtual void OnMulticastBegins() {}
    virtual void OnMulticastLeftBy(const std::string& by) { (void)by; }
    // A datagram was read, from this dotted address.
    virtual void OnDatagram(const std::string& sender) { (void)sender; }
};
