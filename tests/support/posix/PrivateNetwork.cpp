#include "support/PrivateNetwork.h"

#include <net/if.h>

// The POSIX body: the interfaces of this process's network namespace.

const char* const kPrivateNetworkRunner = "scripts/netns-run";

std::vector<std::string> NetworkInterfaceNames() {
    std::vector<std::string> names;
    struct if_nameindex* list = if_nameindex();
    if (!list)
        return names;
    for (struct if_nameindex* n = list; n->if_index != 0; ++n)
        names.emplace_back(n->if_name);
    if_freenameindex(list);
    return names;
}
