/*
 * Puts the port and the Debug value into a settings file, builds the store, the application and
 * the dialog on it in that order, and keeps the dialog's handle. Lookup and Set then work the
 * window through the host as a user would: choose the mode, fill in the fields, click the action.
 */
#include "ZerantWindow.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

ZerantWindow::ZerantWindow(std::uint32_t udpPort, int debug) {
    const std::filesystem::path company = config.Path() / "Velmora Systems";
    std::filesystem::create_directories(company);
    // The stream is a temporary, so the file is flushed and closed before the store is built on
    // its directory.
    std::ofstream(company / "Zerant.conf")
        << "[1.01.013]\nUDP_PORT=" << udpPort << "\nDebug=" << debug << "\n";
    store = std::make_unique<FileSettingsStore>(config.Path().string());
    app = std::make_unique<Application>(host, *store, "/opt/zerant/Zerant");
    dlg = std::make_unique<CZerantDlg>(*app, udpPort);
    if (!dlg->Create())
        throw std::runtime_error("the main window was not created");
    w = dlg->Handle();
}

ZerantWindow::~ZerantWindow() {
    // Done in the destructor body, while the application, store and host members still exist.
    dlg->DestroyWindow();
}

void ZerantWindow::Lookup(const std::string& mac) {
    host.Click(w, IDC_GET_IP_MODE);
    host.Type(w, IDC_MAC_ID, mac);
    host.Click(w, IDC_ACTION);
}

void ZerantWindow::Set(const std::string& ip, const std::string& ssid, const std::string& mac) {
    host.Click(w, IDC_SET_PARAMS_MODE);
    host.Type(w, IDC_MAC_ID, mac);
    host.Type(w, IDC_IP_ADDRESS, ip);
    host.Type(w, IDC_SSID, ssid);
    host.Click(w, IDC_ACTION);
}
