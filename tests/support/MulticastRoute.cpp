#include "support/MulticastRoute.h"

DeviceSim::Result RemoveMulticastRoute() {
    return DeviceSim::RunCommand({"ip", "route", "del", "224.0.0.0/4"});
}

DeviceSim::Result RestoreMulticastRoute() {
    return DeviceSim::RunCommand(
        {"ip", "route", "add", "224.0.0.0/4", "dev", "lo", "src", "127.0.0.1"});
}
