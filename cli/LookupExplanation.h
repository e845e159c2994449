#pragma once

#include <string>
#include <vector>

#include "JsonWriter.h"
#include "system/NeighbourTable.h"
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
    unsigned port = 0;                 // the port the lookup went to
    unsigned localPort = 0;            // the lookup socket's own port; 0 when unknown
};

// Everything a diagnosis draws on, all read from this machine without
// privileges and without sending anything.
struct LookupFacts {
    LookupRecord record;
    std::vector<NetworkInterface> interfaces;
    RouteProbe groupRoute;      // the route to 224.0.1.40
    NeighbourTable neighbours;  // this machine's neighbour table
};

// The diagnosis after a lookup: the interface and source address the lookup
// left by, whether the group has a route at all, whether anything came back,
// where the neighbour table last saw the MAC address when the device kept
// silent, and the other interfaces that could have been meant, each with the
// option that picks it. Lines end in "\n"; nothing is guessed beyond what was
// seen.
std::string ExplainLookup(const LookupFacts& facts);

// The same facts as one JSON object, for --json (keys in docs/zerant-cli.1).
JsonWriter ExplainLookupJson(const LookupFacts& facts);
