#pragma once

#include <set>
#include <string>

#include "Ipv4Address.h"

namespace devicesim {

// Puts device addresses on lo as /32 (by running ip(8) with an argument list,
// never through a shell), so that unicasts to them arrive. Addresses inside
// 127.0.0.0/8 are local already and are left alone. Removes only what it added.
class AddressAssigner {
public:
    explicit AddressAssigner(bool enabled) : m_enabled(enabled) {}

    // One more holder of address; adds it to lo for the first. False when ip failed.
    bool Hold(const Ipv4Address& address, std::string& error);
    // One holder fewer; removes the address from lo with the last.
    void Release(const Ipv4Address& address);

private:
    bool RunIp(const char* verb, const Ipv4Address& address, std::string& error);

    bool m_enabled;
    std::multiset<std::string> m_held;
};

}  // namespace devicesim
