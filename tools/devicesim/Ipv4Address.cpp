#include "Ipv4Address.h"

#include <arpa/inet.h>

#include <cstring>

namespace devicesim {

std::optional<Ipv4Address> Ipv4Address::Parse(std::string_view text) {
    const std::string copy(text);
    in_addr address{};
    if (inet_pton(AF_INET, copy.c_str(), &address) != 1)
        return std::nullopt;
    return FromInAddr(address);
}

Ipv4Address Ipv4Address::FromInAddr(in_addr address) {
    Ipv4Address ip;
    std::memcpy(ip.bytes.data(), &address.s_addr, ip.bytes.size());
    return ip;
}

std::string Ipv4Address::ToString() const {
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
           std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
}

}  // namespace devicesim
