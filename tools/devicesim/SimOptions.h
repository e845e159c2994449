#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Ipv4Address.h"
#include "MacAddress.h"

namespace devicesim {

inline constexpr std::uint16_t kSsidPort = 2887;

struct DeviceConfig {
    MacAddress mac;
    Ipv4Address ip;
    bool silent = false;  // this device answers nothing (--silent for it alone)
    bool keepIp = false;  // this device keeps its address (--keep-ip for it alone)
};

struct SimOptions {
    std::vector<DeviceConfig> devices;
    std::uint16_t port = kSsidPort;
    bool keepIp = false;
    std::uint8_t ssidStatus = 0;
    std::uint8_t replyKind = 0x42;
    bool silent = false;
    unsigned delayMs = 0;
    std::string logPath;
    bool assignAddresses = false;
    bool allowHostNetwork = false;
    // Source address of every SET SSID reply; unset: the address the request
    // was sent to, as a device at that address would answer.
    std::optional<Ipv4Address> ssidReplyFrom;
    // The address every reply reports at 38 to 41, whatever the device's own.
    std::optional<Ipv4Address> reportIp;
    // Another device that answers each lookup reply, foreignDelayMs later,
    // with a 42-byte lookup reply of its own to the same requester.
    std::optional<DeviceConfig> foreignReply;
    unsigned foreignDelayMs = 300;
    std::string interfaceName;  // the interface to join the group on; empty: lo
};

enum class ParseOutcome { Run, Help, Version, Error };

// Reads the command line (argv[0] is the program) the getopt_long way:
// clustered short options, --name=value, abbreviated long names, "--" ends
// the options. On Error, error holds one line that names the offending
// argument.
ParseOutcome ParseSimOptions(int argc, const char* const* argv, SimOptions& options,
                             std::string& error);

// The --help text.
std::string SimUsage();
// The --version line.
std::string SimVersion();

}  // namespace devicesim
