#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Application.h"
#include "net/EndpointSettings.h"

class CZerantDlg;

// The application object and its start-up.
class CZerantApp : public Application {
public:
    static constexpr const char* kCompany = kSettingsCompany;
    static constexpr const char* kSection = kSettingsSection;

    CZerantApp(Host& host, SettingsStore& settings, std::string_view executablePath);

    // The start-up: socket layer, settings, the modal run of the main window.
    // Always false: the program then ends.
    bool InitInstance();

    // UDP_PORT as start-up read it, 2887 when it cannot be read.
    std::uint32_t m_nUdpPort = kDefaultUdpPort;
    // What the start-up's reading refused, one line each (see ReadUdpPort);
    // the window shows none of it, zerant-cli --debug prints it.
    std::vector<std::string> m_settingsNotes;

    // Called with the main window once it is constructed, before its modal
    // run (the command line fills the entries from here).
    std::function<void(CZerantDlg&)> onMainWindow;
};
