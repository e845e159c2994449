/*
 * Filters and searches interface lists that the caller already holds, and words one interface for
 * display. CarriesLookups decides what LookupInterfaces copies, while InterfaceWithAddress
 * compares address texts exactly and ignores the interface's state.
 */
#include "system/NetworkInterfaces.h"

#include <algorithm>
#include <iterator>

// The parts of the interface listing that need no system call, shared by
// every platform.

std::string NetworkInterface::Describe() const {
    if (addresses.empty())
        return name;
    return name + " (" + addresses.front() + ")";
}

std::vector<NetworkInterface> LookupInterfaces(const std::vector<NetworkInterface>& interfaces) {
    std::vector<NetworkInterface> carrying;
    std::copy_if(interfaces.begin(), interfaces.end(), std::back_inserter(carrying),
                 [](const NetworkInterface& i) { return i.CarriesLookups(); });
    return carrying;
}

// The result points into the caller's vector, so it must not outlive that vector or a change to
// it.
const NetworkInterface* InterfaceWithAddress(const std::vector<NetworkInterface>& interfaces,
                                             const std::string& address) {
    for (const NetworkInterface& candidate : interfaces) {
        if (std::find(candidate.addresses.begin(), candidate.addresses.end(), address) !=
            candidate.addresses.end())
            return &candidate;
    }
    return nullptr;
}
