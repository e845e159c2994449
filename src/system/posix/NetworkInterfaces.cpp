/*
 * Lists the machine's interfaces with their IPv4 addresses, picks one of them by name or address,
 * and finds the source address the system would use towards a destination. ChooseInterface works
 * on a list the caller passes in, such as the one from ListNetworkInterfaces, so it judges the
 * interfaces as they were when listed. ProbeRoute needs no list and uses a socket of its own for
 * the length of the call. A failed listing gives an empty list; the other two put an error number
 * and a text in their result.
 */
#include "system/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

// POSIX listing through getifaddrs(), choice by name or address, and the
// route probe; ../win32/NetworkInterfaces.cpp is the Windows twin. What needs no
// system call is in ../NetworkInterfaces.cpp.

std::vector<NetworkInterface> ListNetworkInterfaces() {
    std::vector<NetworkInterface> list;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0)
        return list;
    for (const ifaddrs* entry = all; entry; entry = entry->ifa_next) {
        if (!entry->ifa_name)
            continue;
        // getifaddrs gives an entry for each address, so an interface with two addresses comes up
        // more than once; entries of one name are merged here.
        auto it = std::find_if(list.begin(), list.end(), [&](const NetworkInterface& known) {
            return known.name == entry->ifa_name;
        });
        if (it == list.end()) {
            NetworkInterface added;
            added.name = entry->ifa_name;
            // if_nametoindex gives 0 when the interface has gone since the listing.
            added.index = if_nametoindex(entry->ifa_name);
            added.up = (entry->ifa_flags & IFF_UP) != 0;
            added.multicast = (entry->ifa_flags & IFF_MULTICAST) != 0;
            added.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
            list.push_back(added);
            // push_back may move the elements, so the iterator is taken anew.
            it = list.end() - 1;
        }
        // ifa_addr may be null. Such an interface is still listed, and ChooseInterface answers
        // EADDRNOTAVAIL if it is up but has no IPv4 address.
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET) {
            sockaddr_in sin{};
            std::memcpy(&sin, entry->ifa_addr, sizeof sin);
            char text[INET_ADDRSTRLEN] = "";
            if (inet_ntop(AF_INET, &sin.sin_addr, text, sizeof text))
                it->addresses.push_back(text);
        }
    }
    freeifaddrs(all);
    return list;
}

InterfaceChoice ChooseInterface(const std::vector<NetworkInterface>& interfaces,
                                const std::string& nameOrAddress) {
    InterfaceChoice choice;
    const NetworkInterface* found = nullptr;
    for (const NetworkInterface& candidate : interfaces) {
        if (candidate.name == nameOrAddress) {
            found = &candidate;
            break;
        }
    }
    std::string address;
    if (!found) {
        // Addresses are tried only after all names, so a matching name wins.
        found = InterfaceWithAddress(interfaces, nameOrAddress);
        if (found)
            address = nameOrAddress;
    }
    if (!found) {
        choice.error = "no interface is named or has the address " + nameOrAddress;
        choice.errorNumber = ENODEV;
        return choice;
    }
    if (!found->up) {
        choice.error = "interface " + found->name + " is down";
        choice.errorNumber = ENETDOWN;
        return choice;
    }
    if (found->addresses.empty()) {
        choice.error = "interface " + found->name + " has no IPv4 address";
        choice.errorNumber = EADDRNOTAVAIL;
        return choice;
    }
    choice.chosen = *found;
    choice.address = address.empty() ? found->addresses.front() : address;
    return choice;
}

int NoLookupInterfaceError() {
    return ENETUNREACH;
}

RouteProbe ProbeRoute(const std::string& destination, unsigned port) {
    RouteProbe probe;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port & 0xFFFFu));
    // inet_pton takes only dotted addresses, so a host name ends here with EINVAL and is not
    // looked up.
    if (inet_pton(AF_INET, destination.c_str(), &to.sin_addr) != 1) {
        probe.error = EINVAL;
        probe.errorText = std::strerror(EINVAL);
        return probe;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        probe.error = errno;
        probe.errorText = std::strerror(errno);
        return probe;
    }
    // Connecting a datagram socket only looks the route up.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        // errno is read before close, which may change it.
        probe.error = errno;
        probe.errorText = std::strerror(errno);
        close(fd);
        return probe;
    }
    sockaddr_in local{};
    socklen_t size = sizeof local;
    char text[INET_ADDRSTRLEN] = "";
    // Connecting made the kernel choose a local address for the route, and getsockname reads it
    // back.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0 &&
        inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) {
        probe.routed = true;
        probe.source = text;
    } else {
        probe.error = errno;
        probe.errorText = std::strerror(errno);
    }
    close(fd);
    return probe;
}
