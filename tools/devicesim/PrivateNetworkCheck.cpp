#include "PrivateNetworkCheck.h"

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace devicesim {
namespace {

std::vector<std::string> InterfaceNames() {
    std::vector<std::string> names;
    struct if_nameindex* list = if_nameindex();
    if (!list)
        return names;
    for (struct if_nameindex* entry = list; entry->if_index != 0; ++entry)
        names.emplace_back(entry->if_name);
    if_freenameindex(list);
    return names;
}

// The driver of an interface, as ethtool names it ("veth"); empty when unknown.
std::string DriverOf(const std::string& name) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    ethtool_drvinfo info{};
    info.cmd = ETHTOOL_GDRVINFO;
    ifreq request{};
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    request.ifr_data = reinterpret_cast<char*>(&info);
    const bool ok = ioctl(fd, SIOCETHTOOL, &request) == 0;
    close(fd);
    if (!ok)
        return {};
    info.driver[sizeof info.driver - 1] = '\0';
    return info.driver;
}

// A default route of this namespace (destination and mask 0), in the kernel's
// IPv4 routing table; a table that cannot be read counts as having one.
bool HasDefaultRoute() {
    std::ifstream table("/proc/self/net/route");
    if (!table)
        return true;
    std::string line;
    std::getline(table, line);  // the column names
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags, refs, use, metric, mask;
        if ((fields >> name >> destination >> gateway >> flags >> refs >> use >> metric >> mask) &&
            destination == "00000000" && mask == "00000000")
            return true;
    }
    return false;
}

}  // namespace

bool InPrivateNetworkNamespace() {
    const std::vector<std::string> names = InterfaceNames();
    bool sawLoopback = false;
    for (const std::string& name : names) {
        if (name == "lo") {
            sawLoopback = true;
        } else if (DriverOf(name) != "veth") {
            return false;
        }
    }
    if (!sawLoopback)
        return false;
    // A veth link alone proves nothing: a container's leads to the host's
    // bridge. Only without a way out (no default route) is it private.
    return names.size() == 1 || !HasDefaultRoute();
}

}  // namespace devicesim
