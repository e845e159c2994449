#pragma once

#include <cstdint>
#include <string>

#include "platform/SettingsStore.h"

// The two readings of the settings store.

// The start-up's reading: UDP_PORT from "Velmora Systems"/title/"1.01.013",
// creating each missing key on that path. Any failure gives 2887; nothing is
// reported.
std::uint32_t ReadStartupPort(SettingsStore& store, const std::string& title);

// What the endpoint's reading found.
struct EndpointSettings {
    bool opened;         // the fixed path opened
    int error;           // the store's error number when it did not, else 0
    std::uint32_t port;  // destination port of multicast requests
    std::int32_t debug;  // non-zero turns the endpoint's diagnostics on
};

// The endpoint's reading: the fixed path "Velmora Systems"/"Zerant"/"1.01.013"
// opened for reading only. When it opens, UDP_PORT (2887 when unreadable) and
// Debug (0 when unreadable); when it does not, startPort and 0.
EndpointSettings ReadEndpointSettings(SettingsStore& store, std::uint32_t startPort);
