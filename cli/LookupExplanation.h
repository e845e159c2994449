#pragma once

#include <string>
#include <vector>

#include "system/NetworkInterfaces.h"

// What a lookup did and saw, as the endpoint recorded it.
struct LookupRecord {
    std::string mac;       // as typed
    std::string chosenBy;  // "--interface", "the Interface setting", or empty: the routes chose
    bool allInterfaces = false;
    std::vector<std::string> sentBy;   // interfaces it left by ("" when the routes chose)
    std::vector<std::string> senders;  // addresses that datagrams came back from
    int datagrams = 0;                 // datagrams that came back
    bool answered = false;             // a device with the MAC address answered
};

// The diagnosis after a lookup, from what this machine can see without
// privileges: the interface and source address the lookup left by, whether
// the group has a route at all, whether anything came back, and the other
// interfaces that could have been meant, each with the option that picks it.
// Lines end in "\n"; nothing is guessed beyond what was seen.
std::string ExplainLookup(const LookupRecord& record,
                          const std::vector<NetworkInterface>& interfaces,
                          const RouteProbe& groupRoute);
