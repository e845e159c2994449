#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/Application.h"
#include "headless/HeadlessHost.h"
#include "support/TempDir.h"
#include "system/posix/FileSettingsStore.h"
#include "ui/CZerantDlg.h"
#include "ui/Resources.h"

// The main window over the headless host, with its settings in a real
// settings file of a temporary configuration directory (UDP_PORT and Debug).
class ZerantWindow {
public:
    static constexpr const char* kMac = "00-40-96-0a-0b-0c";

    ZerantWindow(std::uint32_t udpPort, int debug);
    ~ZerantWindow();
    ZerantWindow(const ZerantWindow&) = delete;
    ZerantWindow& operator=(const ZerantWindow&) = delete;

    void Lookup(const std::string& mac = kMac);
    void Set(const std::string& ip, const std::string& ssid, const std::string& mac = kMac);
    std::string Entry(int id) const { return host.GetText(w, id); }
    bool ActionEnabled() const { return host.IsEnabled(w, IDC_ACTION); }
    // The local port of the endpoint's socket, 0 before the first request.
    unsigned EndpointPort() const { return dlg->m_socket.LocalPort(); }

    TempDir config;
    HeadlessHost host;
    std::unique_ptr<FileSettingsStore> store;
    std::unique_ptr<Application> app;
    std::unique_ptr<CZerantDlg> dlg;
    WindowHandle w = kNoWindow;
};
