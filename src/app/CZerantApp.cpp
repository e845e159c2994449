#include "app/CZerantApp.h"

#include "app/StartupSettings.h"
#include "system/AsyncSocket.h"
#include "ui/CZerantDlg.h"
#include "ui/Resources.h"

CZerantApp::CZerantApp(Host& host, SettingsStore& settings, std::string_view executablePath)
    : Application(host, settings, executablePath) {}

bool CZerantApp::InitInstance() {
    if (!SocketLayer::Start()) {
        // No window exists yet, so the box has no owner; nothing is read or
        // created in the settings store.
        MessageBox(LoadString(IDS_SOCKETS_INIT_FAILED));
        return false;
    }

    // The settings live under "Velmora Systems", profile the title: the read
    // creates the missing keys of that path and nothing else.
    m_settingsNotes.clear();
    m_nUdpPort = ReadStartupPort(Settings(), Title(), &m_settingsNotes);

    {
        // Constructing the window constructs its endpoint, which reads the
        // store a second time. The window records itself as the main window
        // when it is created, and is destroyed at the end of this scope.
        CZerantDlg dlg(*this, m_nUdpPort);
        if (onMainWindow)
            onMainWindow(dlg);
        dlg.DoModal();
    }
    m_hMainWnd = kNoWindow;
    return false;
}
