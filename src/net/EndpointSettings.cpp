#include "net/EndpointSettings.h"

#include <utility>

namespace {

// The endpoint reads this application key whatever the title is.
constexpr const char* kEndpointApp = "Zerant";

}  // namespace

EndpointSettings ReadEndpointSettings(SettingsStore& store, std::uint32_t startPort) {
    const SettingsOpen open = store.OpenSection({kSettingsCompany, kEndpointApp, kSettingsSection});
    if (!open.key)
        return {false, open.error, startPort, 0, {}};
    const std::uint32_t port = open.key->QueryDword("UDP_PORT").value_or(kDefaultUdpPort);
    const std::uint32_t debug = open.key->QueryDword("Debug").value_or(0);
    std::string interfaceName = open.key->QueryString("Interface").value_or("");
    return {true, 0, port, static_cast<std::int32_t>(debug), std::move(interfaceName)};
}
