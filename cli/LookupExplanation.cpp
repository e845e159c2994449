#include "LookupExplanation.h"

#include <algorithm>

#include "CliText.h"
#include "net/CDeviceSocket.h"
#include "protocol/EntryRules.h"

namespace {

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

// An interface a lookup left by: its name (empty when no interface holds
// the source address) and the address it left from.
struct LeftBy {
    std::string name;
    std::string address;
};

bool RoutesChose(const LookupRecord& record) {
    return !record.allInterfaces && record.chosenBy.empty();
}

// An entry of sentBy, "eth1 (10.0.0.5)", taken apart.
LeftBy LeftByOf(const std::string& sentBy) {
    const std::size_t open = sentBy.find(" (");
    if (open == std::string::npos || sentBy.back() != ')')
        return {sentBy.substr(0, sentBy.find(' ')), ""};
    return {sentBy.substr(0, open), sentBy.substr(open + 2, sentBy.size() - open - 3)};
}

// The interfaces the lookup left by: the one the routes picked, or those
// that the record names.
std::vector<LeftBy> InterfacesLeftBy(const LookupFacts& facts) {
    std::vector<LeftBy> left;
    if (RoutesChose(facts.record)) {
        if (facts.groupRoute.routed) {
            const NetworkInterface* by =
                InterfaceWithAddress(facts.interfaces, facts.groupRoute.source);
            left.push_back({by ? by->name : "", facts.groupRoute.source});
        }
    } else {
        for (const std::string& each : facts.record.sentBy)
            left.push_back(LeftByOf(each));
    }
    return left;
}

bool LeftByInterface(const std::vector<LeftBy>& left, const std::string& name) {
    return std::any_of(left.begin(), left.end(), [&](const LeftBy& l) { return l.name == name; });
}

// The MAC address to find in the neighbour table, normalised; empty when
// the lookup was given no valid one.
std::string MacToFind(const LookupRecord& record) {
    std::string mac = record.mac;
    return ValidateMacText(mac) ? mac : std::string();
}

std::string InterfaceOf(const NeighbourEntry& entry) {
    return entry.interfaceName.empty()
               ? CliText::Compose(N_("interface %d"), {std::to_string(entry.interfaceIndex)})
               : entry.interfaceName;
}

// One line of the explanation; each is shown in the user's language.
std::string Line(const char* format, const std::vector<std::string>& values) {
    return CliText::Compose(format, values) + "\n";
}

// Where the neighbour table saw a device that kept silent, and why it may
// not have answered; or that the table does not know it.
std::string ExplainNeighbours(const LookupFacts& facts, const std::vector<LeftBy>& left) {
    const LookupRecord& record = facts.record;
    const std::string mac = MacToFind(record);
    if (record.answered || mac.empty())
        return {};
    if (!facts.neighbours.read)
        return Line(N_("The neighbour table could not be read (%s)."),
                    {facts.neighbours.errorText});
    const std::vector<NeighbourEntry> seen = NeighboursWithMac(facts.neighbours, mac);
    if (seen.empty()) {
        return Line(N_("%s is not in this machine's neighbour table: this machine has not "
                       "talked with it lately."),
                    {mac});
    }
    const std::string port = std::to_string(record.port);
    std::string where;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        where += CliText::Compose(
            i ? N_(" and at %s on %s (%s)") : N_(" at %s on %s (%s)"),
            {seen[i].address, InterfaceOf(seen[i]), NeighbourStateWord(seen[i].state)});
    }
    std::string text =
        Line(N_("%s was seen%s: the device is on this network but did not answer on port %s:"),
             {mac, where, port});
    text += Line(N_("  the device's port may differ from UDP_PORT (%s here): --port N asks on "
                    "another"),
                 {port});
    text += record.localPort != 0
                ? Line(N_("  a firewall may drop the reply to this machine's port %d"),
                       {std::to_string(record.localPort)})
                : Line(N_("  a firewall may drop the reply to the lookup's port"), {});
    std::vector<std::string> named;
    for (const NeighbourEntry& entry : seen) {
        const std::string& name = entry.interfaceName;
        if (name.empty() || LeftByInterface(left, name) ||
            std::find(named.begin(), named.end(), name) != named.end())
            continue;
        named.push_back(name);
        text += Line(N_("  the lookup left by another interface than %s: zerant-cli --interface "
                        "%s get %s"),
                     {name, name, mac});
    }
    return text;
}

}  // namespace

std::string ExplainLookup(const LookupFacts& facts) {
    const LookupRecord& record = facts.record;
    const RouteProbe& groupRoute = facts.groupRoute;
    const std::vector<LeftBy> left = InterfacesLeftBy(facts);
    std::string text;

    if (RoutesChose(record)) {
        if (!groupRoute.routed) {
            text += Line(N_("%s has no route on this machine, so the lookup could not leave (%s); "
                            "--interface names the interface to send by."),
                         {CDeviceSocket::kGroup, groupRoute.errorText});
        } else {
            const std::string& name = left.front().name;
            text += Line(N_("The lookup left by %s from %s: the interface that the routing table "
                            "picks for %s."),
                         {name.empty() ? std::string(N_("an interface")) : name, groupRoute.source,
                          CDeviceSocket::kGroup});
        }
    } else if (record.sentBy.empty()) {
        text += Line(N_("The lookup did not leave: no interface took it."), {});
    } else {
        text += record.allInterfaces
                    ? Line(N_("The lookup left by %s (--all-interfaces)."), {Joined(record.sentBy)})
                    : Line(N_("The lookup left by %s (as %s asks)."),
                           {Joined(record.sentBy), record.chosenBy});
    }

    if (record.datagrams == 0) {
        text += Line(N_("Nothing came back: no datagram reached the socket of this lookup."), {});
    } else {
        const char* format =
            record.datagrams == 1
                ? (record.answered ? N_("%d datagram came back, from %s; one is the device's "
                                        "answer.")
                                   : N_("%d datagram came back, from %s; none is an answer from "
                                        "a device with this MAC address."))
                : (record.answered ? N_("%d datagrams came back, from %s; one is the device's "
                                        "answer.")
                                   : N_("%d datagrams came back, from %s; none is an answer "
                                        "from a device with this MAC address."));
        text += Line(format, {std::to_string(record.datagrams), Joined(record.senders)});
    }

    text += ExplainNeighbours(facts, left);

    std::vector<const NetworkInterface*> others;
    for (const NetworkInterface& candidate : facts.interfaces) {
        if (candidate.CarriesLookups() && !LeftByInterface(left, candidate.name))
            others.push_back(&candidate);
    }
    if (others.empty()) {
        text +=
            Line(N_("No other interface is up, carries multicast and has an IPv4 address."), {});
        return text;
    }
    text += record.answered ? Line(N_("Other interfaces that carry lookups:"), {})
                            : Line(N_("Other interfaces the device could be on:"), {});
    for (const NetworkInterface* other : others) {
        text += Line(N_("  %s: zerant-cli --interface %s get %s"),
                     {other->Describe(), other->name, record.mac});
    }
    if (!record.allInterfaces)
        text += Line(N_("or every one of them at once: zerant-cli --all-interfaces get %s"),
                     {record.mac});
    return text;
}

JsonWriter ExplainLookupJson(const LookupFacts& facts) {
    const LookupRecord& record = facts.record;
    const std::vector<LeftBy> left = InterfacesLeftBy(facts);
    const char* choice = RoutesChose(record)                ? "routes"
                         : record.allInterfaces             ? "--all-interfaces"
                         : record.chosenBy == "--interface" ? "--interface"
                                                            : "setting";

    const NetworkInterface* routeBy =
        InterfaceWithAddress(facts.interfaces, facts.groupRoute.source);
    JsonWriter route;
    route.Field("routed", facts.groupRoute.routed)
        .Field("source", facts.groupRoute.source)
        .Field("interface", routeBy ? routeBy->name : std::string())
        .Field("error", facts.groupRoute.errorText);

    std::vector<JsonWriter> sentBy;
    for (const LeftBy& each : left) {
        JsonWriter by;
        by.Field("interface", each.name).Field("address", each.address);
        sentBy.push_back(by);
    }

    std::vector<JsonWriter> interfaces;
    for (const NetworkInterface& each : facts.interfaces) {
        JsonWriter i;
        i.Field("name", each.name)
            .Field("index", static_cast<long long>(each.index))
            .Field("addresses", each.addresses)
            .Field("up", each.up)
            .Field("multicast", each.multicast)
            .Field("loopback", each.loopback)
            .Field("carriesLookups", each.CarriesLookups())
            .Field("used", LeftByInterface(left, each.name));
        interfaces.push_back(i);
    }

    JsonWriter table;
    table.Field("read", facts.neighbours.read).Field("error", facts.neighbours.errorText);
    std::vector<JsonWriter> neighbours;
    const std::string mac = MacToFind(record);
    if (!mac.empty()) {
        for (const NeighbourEntry& entry : NeighboursWithMac(facts.neighbours, mac)) {
            JsonWriter n;
            n.Field("address", entry.address)
                .Field("mac", entry.mac)
                .Field("interface", entry.interfaceName)
                .Field("state", NeighbourStateWord(entry.state));
            neighbours.push_back(n);
        }
    }

    JsonWriter json;
    json.Field("port", static_cast<long long>(record.port))
        .Field("localPort", static_cast<long long>(record.localPort))
        .Field("choice", choice)
        .Field("route", route)
        .Field("sentBy", sentBy)
        .Field("datagrams", record.datagrams)
        .Field("senders", record.senders)
        .Field("answered", record.answered)
        .Field("interfaces", interfaces)
        .Field("neighbourTable", table)
        .Field("neighbours", neighbours);
    return json;
}
