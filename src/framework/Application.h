#pragma once

#include <string>
#include <string_view>

#include "framework/Host.h"

class SettingsStore;

// The application object: its title and help path come from the executable's
// path; it owns nothing but knows the host and the per-user settings store.
class Application {
public:
    Application(Host& host, SettingsStore& settings, std::string_view executablePath);
    virtual ~Application() = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The executable's file name without directory and extension.
    static std::string TitleFromPath(std::string_view executablePath);
    // The executable's path with its extension replaced by ".HLP".
    static std::string HelpPathFromPath(std::string_view executablePath);

    const std::string& Title() const { return m_strTitle; }
    const std::string& HelpPath() const { return m_strHelpPath; }
    Host& GetHost() const { return m_host; }
    SettingsStore& Settings() const { return m_settings; }

    // The application box: caption the title, OK, warning icon, owned by the
    // active window if there is one.
    int MessageBox(const std::string& text) const;

    // The main window, for help routing; kNoWindow when none.
    WindowHandle m_hMainWnd = kNoWindow;

private:
    Host& m_host;
    SettingsStore& m_settings;
    std::string m_strTitle;
    std::string m_strHelpPath;
};
