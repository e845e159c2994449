#pragma once

#include <optional>
#include <string>
#include <vector>

// This machine's network interfaces as the system lists them, for choosing
// the one that the multicast requests leave by.
struct NetworkInterface {
    std::string name;                    // "eth0"; on Windows the adapter's name
    unsigned index = 0;                  // the system's interface index
    std::vector<std::string> addresses;  // its IPv4 addresses, dotted; first is the primary
    bool up = false;
    bool multicast = false;  // the interface carries multicast
    bool loopback = false;

    // Up, multicast-capable and with an IPv4 address: a lookup can leave by it.
    bool CarriesLookups() const { return up && multicast && !addresses.empty(); }
    // "eth0 (10.0.0.5)", or the bare name without an address.
    std::string Describe() const;
};

// Every interface, in the system's order; empty when they cannot be listed.
std::vector<NetworkInterface> ListNetworkInterfaces();

// The interface that a text names: an interface name, else one of the IPv4
// addresses of an interface. An interface that is down or has no IPv4
// address does not do; error then says why, in a sentence without a final
// stop ("no interface is named or has the address eth9").
struct InterfaceChoice {
    std::optional<NetworkInterface> chosen;
    std::string address;  // the address that requests leave from
    std::string error;
    int errorNumber = 0;  // the platform's number for it (no such device, network down, ...)
};
InterfaceChoice ChooseInterface(const std::vector<NetworkInterface>& interfaces,
                                const std::string& nameOrAddress);

// The platform's error number for "no interface carries lookups".
int NoLookupInterfaceError();

// The interfaces that carry lookups (see CarriesLookups), in order.
std::vector<NetworkInterface> LookupInterfaces(const std::vector<NetworkInterface>& interfaces);

// The interface holding an IPv4 address, or null.
const NetworkInterface* InterfaceWithAddress(const std::vector<NetworkInterface>& interfaces,
                                             const std::string& address);

// What the routing table does with a destination, found without sending
// anything (a datagram socket connected to it): whether a route exists and
// the source address a datagram would leave from.
struct RouteProbe {
    bool routed = false;
    std::string source;  // dotted; empty without a route
    int error = 0;       // the system's error number without a route
    std::string errorText;
};
RouteProbe ProbeRoute(const std::string& destination, unsigned port);
