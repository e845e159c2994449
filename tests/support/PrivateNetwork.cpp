#include "support/PrivateNetwork.h"

#include <net/if.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool InPrivateNetwork() {
    struct if_nameindex* names = if_nameindex();
    if (!names)
        return false;
    bool onlyLoopback = true;
    bool sawLoopback = false;
    for (struct if_nameindex* n = names; n->if_index != 0; ++n) {
        if (std::strcmp(n->if_name, "lo") == 0) {
            sawLoopback = true;
        } else {
            onlyLoopback = false;
        }
    }
    if_freenameindex(names);
    return onlyLoopback && sawLoopback;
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
