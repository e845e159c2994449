#include "app/StartupSettings.h"

#include "app/CZerantApp.h"

namespace {

// The endpoint reads this application key whatever the title is.
constexpr const char* kEndpointApp = "Zerant";

}  // namespace

std::uint32_t ReadStartupPort(SettingsStore& store, const std::string& title) {
    const SettingsOpen open =
        store.CreateSection({CZerantApp::kCompany, title, CZerantApp::kSection});
    if (!open.key)
        return CZerantApp::kDefaultPort;
    return open.key->QueryDword("UDP_PORT").value_or(CZerantApp::kDefaultPort);
}

EndpointSettings ReadEndpointSettings(SettingsStore& store, std::uint32_t startPort) {
    const SettingsOpen open =
        store.OpenSection({CZerantApp::kCompany, kEndpointApp, CZerantApp::kSection});
    if (!open.key)
        return {false, open.error, startPort, 0};
    const std::uint32_t port = open.key->QueryDword("UDP_PORT").value_or(CZerantApp::kDefaultPort);
    const std::uint32_t debug = open.key->QueryDword("Debug").value_or(0);
    return {true, 0, port, static_cast<std::int32_t>(debug)};
}
