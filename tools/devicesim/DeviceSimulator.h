#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AddressAssigner.h"
#include "DeviceMessage.h"
#include "EmulatedDevice.h"
#include "SimOptions.h"
#include "UdpEndpoint.h"

namespace devicesim {

// A datagram to send from the socket on localPort, from the source address
// (0: the system's choice), laterMs after the answers' usual delay.
struct Answer {
    std::uint16_t localPort{};
    sockaddr_in to{};
    std::vector<std::uint8_t> bytes;
    in_addr from{};
    unsigned laterMs = 0;
};

// The devices and how they act on each datagram; no sockets here. Reports
// every decision on stderr.
class DeviceSimulator {
public:
    DeviceSimulator(const SimOptions& options, AddressAssigner& assigner);

    // Puts the devices' first addresses in place (see AddressAssigner).
    bool TakeInitialAddresses(std::string& error);
    // The answers to one datagram, in the order they fall due.
    std::vector<Answer> Handle(const Datagram& datagram);

private:
    // Why a request for device that arrived as datagram is not for it, or "".
    std::string Misdirected(const Datagram& datagram, RequestType type,
                            const EmulatedDevice& device) const;
    void TakeAddress(EmulatedDevice& device, const Ipv4Address& address);

    const SimOptions& m_options;
    AddressAssigner& m_assigner;
    std::vector<EmulatedDevice> m_devices;
};

}  // namespace devicesim
