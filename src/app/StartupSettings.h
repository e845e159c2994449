#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/EndpointSettings.h"
#include "system/SettingsStore.h"

// The two readings of the settings store: the start-up's here, the
// endpoint's (ReadEndpointSettings) with the endpoint.

// The start-up's reading: UDP_PORT from "Velmora Systems"/title/"1.01.013",
// creating each missing key on that path. Any failure gives 2887; nothing is
// reported. A value that is there and refused (see ReadUdpPort) adds a note
// to notes when given.
std::uint32_t ReadStartupPort(SettingsStore& store, const std::string& title,
                              std::vector<std::string>* notes = nullptr);
