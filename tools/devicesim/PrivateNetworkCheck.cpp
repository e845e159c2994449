#include "PrivateNetworkCheck.h"

#include <net/if.h>

#include <string_view>

namespace devicesim {

bool InPrivateNetworkNamespace() {
    struct if_nameindex* names = if_nameindex();
    if (!names)
        return false;
    bool loopbackOnly = true;
    bool sawLoopback = false;
    for (struct if_nameindex* entry = names; entry->if_index != 0; ++entry) {
        if (std::string_view(entry->if_name) == "lo") {
            sawLoopback = true;
        } else {
            loopbackOnly = false;
        }
    }
    if_freenameindex(names);
    return loopbackOnly && sawLoopback;
}

}  // namespace devicesim
