#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/Host.h"

// The Windows host: dialogs realised from the templates as real Win32
// dialogs (an in-memory DLGTEMPLATE), their menu bar built from the menu
// template, modal runs with the dialog manager's keyboard (Enter, Esc, Tab,
// mnemonics), MessageBox boxes, window timers, readable notifications through
// WSAAsyncSelect to a hidden window of the thread, and help as the HTML page
// next to the executable, opened through the shell. Every loop, a box's too,
// dispatches all messages of the thread, so ticks and notifications keep
// coming while a box is open.
//
// No Windows type appears here, so this header can be included anywhere.
class Win32Host : public Host {
public:
    Win32Host();
    ~Win32Host() override;
    Win32Host(const Win32Host&) = delete;
    Win32Host& operator=(const Win32Host&) = delete;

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
    void WatchReadable(SocketHandle s, std::function<void()> onReadable) override;
    void EnableWatch(SocketHandle s, bool enable) override;
    void Unwatch(SocketHandle s) override;
    bool Help(WindowHandle w, const std::string& helpPath, unsigned command,
              unsigned data) override;

    // The native window of a handle, as a pointer-sized number (0: none).
    std::uintptr_t NativeWindow(WindowHandle w) const;

    struct Window;  // defined in Win32Host.cpp
    struct Watch {
        std::function<void()> onReadable;
        bool enabled = true;
    };

private:
    Window* Find(WindowHandle w) const;
    void EnsureNotifyWindow();

    std::map<WindowHandle, std::unique_ptr<Window>> m_windows;
    std::map<SocketHandle, Watch> m_watches;
    std::vector<WindowHandle> m_modalStack;
    WindowHandle m_next = 1;
    std::uintptr_t m_notifyWindow = 0;

    friend struct NotifyAccess;
};
