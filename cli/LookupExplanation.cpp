#include "LookupExplanation.h"

#include <algorithm>

#include "net/CDeviceSocket.h"

namespace {

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

// The name an entry of sentBy starts with: "eth1 (10.0.0.5)" -> "eth1".
std::string NameOf(const std::string& sentBy) {
    return sentBy.substr(0, sentBy.find(' '));
}

}  // namespace

std::string ExplainLookup(const LookupRecord& record,
                          const std::vector<NetworkInterface>& interfaces,
                          const RouteProbe& groupRoute) {
    std::string text;
    std::vector<std::string> used;  // names of the interfaces the lookup left by
    const bool routesChose = !record.allInterfaces && record.chosenBy.empty();

    if (routesChose) {
        if (!groupRoute.routed) {
            text += std::string(CDeviceSocket::kGroup) +
                    " has no route on this machine, so the lookup could not leave (" +
                    groupRoute.errorText + "); --interface names the interface to send by.\n";
        } else {
            const NetworkInterface* by = InterfaceWithAddress(interfaces, groupRoute.source);
            const std::string name = by ? by->name : std::string("an interface");
            if (by)
                used.push_back(by->name);
            text += "The lookup left by " + name + " from " + groupRoute.source +
                    ": the interface that the routing table picks for " + CDeviceSocket::kGroup +
                    ".\n";
        }
    } else if (record.sentBy.empty()) {
        text += "The lookup did not leave: no interface took it.\n";
    } else {
        for (const std::string& each : record.sentBy)
            used.push_back(NameOf(each));
        const std::string how = record.allInterfaces ? std::string("--all-interfaces")
                                                     : "as " + record.chosenBy + " asks";
        text += "The lookup left by " + Joined(record.sentBy) + " (" + how + ").\n";
    }

    if (record.datagrams == 0) {
        text += "Nothing came back: no datagram reached the socket of this lookup.\n";
    } else {
        text += std::to_string(record.datagrams) +
                (record.datagrams == 1 ? " datagram came back" : " datagrams came back") +
                ", from " + Joined(record.senders) +
                (record.answered ? "; one is the device's answer.\n"
                                 : "; none is an answer from a device with this MAC address.\n");
    }

    std::vector<const NetworkInterface*> others;
    for (const NetworkInterface& candidate : interfaces) {
        if (candidate.CarriesLookups() &&
            std::find(used.begin(), used.end(), candidate.name) == used.end())
            others.push_back(&candidate);
    }
    if (others.empty()) {
        text += "No other interface is up, carries multicast and has an IPv4 address.\n";
        return text;
    }
    text += record.answered ? "Other interfaces that carry lookups:\n"
                            : "Other interfaces the device could be on:\n";
    for (const NetworkInterface* other : others) {
        text += "  " + other->Describe() + ": zerant-cli --interface " + other->name + " get " +
                record.mac + "\n";
    }
    if (!record.allInterfaces)
        text +=
            "or every one of them at once: zerant-cli --all-interfaces get " + record.mac + "\n";
    return text;
}
