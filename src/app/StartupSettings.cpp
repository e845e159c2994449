#include "app/StartupSettings.h"

#include "app/CZerantApp.h"

std::uint32_t ReadStartupPort(SettingsStore& store, const std::string& title) {
    const SettingsOpen open =
        store.CreateSection({CZerantApp::kCompany, title, CZerantApp::kSection});
    if (!open.key)
        return kDefaultUdpPort;
    return open.key->QueryDword("UDP_PORT").value_or(kDefaultUdpPort);
}
