#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/SettingsStore.h"

// Where the settings live: "Velmora Systems"/<application key>/"1.01.013".
inline constexpr const char* kSettingsCompany = "Velmora Systems";
inline constexpr const char* kSettingsSection = "1.01.013";
// UDP_PORT when it cannot be read.
inline constexpr std::uint32_t kDefaultUdpPort = 2887;

// What the endpoint's reading found.
struct EndpointSettings {
    bool opened;         // the fixed path opened
    int error;           // the store's error number when it did not, else 0
    std::uint32_t port;  // destination port of multicast requests
    std::int32_t debug;  // non-zero turns the endpoint's diagnostics on
    // Interface: the name or address to multicast by; empty: the system's choice.
    std::string interfaceName = {};
    // Why an Interface value that is there cannot be read (another type, too
    // long), else empty. No request may then leave: the user named an
    // interface, and the system's choice could be another network.
    std::string interfaceRefusal = {};
    // One line for each value that was there and was refused, saying where
    // it is and what was used instead (zerant-cli --debug prints them).
    std::vector<std::string> notes = {};
};

// The endpoint's reading: the fixed path "Velmora Systems"/"Zerant"/"1.01.013"
// opened for reading only. When it opens, UDP_PORT (2887 when unreadable) and
// Debug (0 when unreadable) and the text Interface (empty when missing, a
// refusal when there and unreadable);
// when it does not, startPort, 0 and no interface.
EndpointSettings ReadEndpointSettings(SettingsStore& store, std::uint32_t startPort);

// UDP_PORT of an open section, as both readings take it: a port from 1 to
// 65535, else 2887. A value that is there but is no number, or no such port,
// is refused and adds a note to notes.
std::uint32_t ReadUdpPort(const SettingsKey& key, std::vector<std::string>& notes);
