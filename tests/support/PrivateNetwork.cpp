#include "support/PrivateNetwork.h"

#include <net/if.h>

#include <cstdio>
#include <cstdlib>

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

bool InPrivateNetwork() {
    const std::vector<std::string> names = NetworkInterfaceNames();
    return names == std::vector<std::string>{"lo"};
}

void ExitUnlessInPrivateNetwork(const char* program) {
    if (InPrivateNetwork())
        return;
    std::fprintf(stderr,
                 "%s: refusing to send protocol traffic outside a private network namespace; "
                 "run it through scripts/netns-run\n",
                 program);
    std::exit(2);
}
