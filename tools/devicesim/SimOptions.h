#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Ipv4Address.h"
#include "MacAddress.h"

namespace devicesim {

inline constexpr std::uint16_t kSsidPort = 2887;

struct DeviceConfig {
    MacAddress mac;
    Ipv4Address ip;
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
