#pragma once

#include <string>

#include "Ipv4Address.h"
#include "MacAddress.h"

namespace devicesim {

// What one emulated device knows about itself.
struct EmulatedDevice {
    MacAddress mac;
    Ipv4Address ip;
    std::string ssid;
    bool silent = false;
    bool keepIp = false;
};

}  // namespace devicesim
