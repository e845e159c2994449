#pragma once

#include <QPointer>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "framework/Host.h"

class HelpOpener;
class QSocketNotifier;
class QWidget;
class QtDialogWindow;

// The host over Qt 6 Widgets: dialog templates become QDialogs, boxes are
// QMessageBoxes, the timer is a QTimer and a socket watch a QSocketNotifier.
// Modal runs and boxes run nested event loops, so ticks and socket
// notifications keep coming while they are open. Needs a QApplication.
class QtHost : public Host {
public:
    QtHost();
    ~QtHost() override;
    QtHost(const QtHost&) = delete;
    QtHost& operator=(const QtHost&) = delete;

    // Host
    WindowHandle CreateDialogWindow(const DialogTemplate& tpl, WindowHandle owner,
                                    WindowEvents& events) override;
    void DestroyWindow(WindowHandle w) override;
    WindowHandle ActiveWindow() const override;
    int RunModal(WindowHandle w) override;
    void EndModal(WindowHandle w, int code) override;
    void SetText(WindowHandle w, int id, const std::string& text) override;
    std::string GetText(WindowHandle w, int id) const override;
    void Enable(WindowHandle w, int id, bool enable) override;
    bool IsEnabled(WindowHandle w, int id) const override;
    void SetCheck(WindowHandle w, int id, bool checked) override;
    bool IsChecked(WindowHandle w, int id) const override;
    void SetLimit(WindowHandle w, int id, int maxChars) override;
    void FocusAndSelectAll(WindowHandle w, int id) override;
    bool HasSystemMenu(WindowHandle w) const override;
    void AppendSystemMenu(WindowHandle w, unsigned id, const std::string& text) override;
    void SetIcon(WindowHandle w, int iconId, bool big) override;
    int ShowBox(const BoxRequest& box) override;
    void StartTimer(WindowHandle w, unsigned id, unsigned periodMs) override;
    void WatchReadable(SocketHandle fd, std::function<void()> onReadable) override;
    void EnableWatch(SocketHandle fd, bool enable) override;
    void Unwatch(SocketHandle fd) override;
    bool Help(WindowHandle w, const std::string& helpPath, unsigned command,
              unsigned data) override;

    // The realised window of a handle, null when there is none.
    QtDialogWindow* Window(WindowHandle w) const;
    // The handle of a realised window, kNoWindow for any other widget.
    WindowHandle HandleOf(const QWidget* widget) const;
    WindowHandle LastCreated() const { return m_lastCreated; }

    // Opens a help page; by default in the user's browser, through the
    // desktop's opener: false when the opener cannot be started, and the
    // failure box later when it reports that it failed. Tests replace it so
    // that no browser starts.
    std::function<bool(const QUrl&)> openUrl;

private:
    struct Watch {
        std::unique_ptr<QSocketNotifier> notifier;
        std::function<void()> onReadable;
    };

    void OnHelpFailed();

    std::unique_ptr<HelpOpener> m_helpOpener;
    std::string m_helpCaption;
    std::map<WindowHandle, QPointer<QtDialogWindow>> m_windows;
    std::vector<WindowHandle> m_modalStack;
    std::map<SocketHandle, Watch> m_watches;
    WindowHandle m_next = 1;
    WindowHandle m_lastCreated = kNoWindow;
};
