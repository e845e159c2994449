#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/Host.h"

// A host without a window system. Controls are records; boxes are a callback
// that a test scripts (it may deliver ticks and datagrams while the box is
// "open"); the timer ticks when the test says so, or in real time from a
// poll-based loop (the command line). Loops nest: a box that waits keeps the
// loop running.
class HeadlessHost : public Host {
public:
    struct Control {
        ControlTemplate tpl;
        std::string text;
        bool enabled = true;
        bool checked = false;
        int limit = -1;  // -1: no limit
    };
    struct Timer {
        unsigned id;
        unsigned periodMs;
        std::chrono::steady_clock::time_point due;
    };
    struct Window {
        DialogTemplate tpl;
        WindowHandle owner = kNoWindow;
        WindowEvents* events = nullptr;
        std::vector<Control> controls;  // template order
        bool visible = false;
        bool ended = false;
        int endCode = 0;
        int focusId = 0;
        bool focusSelectedAll = false;
        std::vector<std::pair<unsigned, std::string>> systemMenu;
        int bigIcon = 0;
        int smallIcon = 0;
        std::vector<Timer> timers;
    };
    struct HelpCall {
        WindowHandle window;
        std::string path;
        unsigned command;
        unsigned data;
    };

    HeadlessHost();
    ~HeadlessHost() override;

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

    // Inspection.
    Window* Find(WindowHandle w);
    const Window* Find(WindowHandle w) const;
    Control* FindControl(WindowHandle w, int id);
    const Control* FindControl(WindowHandle w, int id) const;
    WindowHandle LastCreated() const { return m_lastCreated; }
    std::size_t WatchCount() const { return m_watches.size(); }

    // What a user does. Clicks and keys on a disabled control do nothing.
    void Click(WindowHandle w, int id);
    // Replaces the entry's text as typing or pasting would: at most the
    // entry's limit is kept. False when the text was cut.
    bool Type(WindowHandle w, int id, const std::string& text);
    void PressEnter(WindowHandle w);  // the default push button
    void PressEsc(WindowHandle w);    // the Cancel path
    void PressF1(WindowHandle w);
    void MenuCommand(WindowHandle w, int command);
    // A system-menu command. The window sees it first; the system's Close
    // then ends the run through the Cancel path, as the close box does.
    void SysCommand(WindowHandle w, unsigned id);
    static constexpr unsigned kScClose = 0xF060;

    // Events. Tick() delivers one tick to every timer of every window.
    void Tick();
    // Polls the watched sockets for up to timeoutMs and delivers one
    // notification to each that is readable; gives how many were delivered.
    int PumpSockets(int timeoutMs);
    // Runs the loop (sockets and, in real time, timers) until done() is true
    // or timeoutMs passed; gives done().
    bool RunUntil(const std::function<bool()>& done, int timeoutMs);

    // Timers tick by the clock in RunModal and RunUntil when true; otherwise
    // only Tick() ticks them.
    bool realTime = false;
    // Answers every box; by default the box's default button. Every box is
    // also recorded in boxes, in order.
    std::function<int(const BoxRequest&)> onBox;
    std::vector<BoxRequest> boxes;
    // Called when a modal run starts. Without real time the test drives the
    // window from here and ends the run (else RunModal gives -1); in real
    // time the loop then runs until the window ends its run.
    std::function<void(WindowHandle)> onModal;
    // Called before each readable notification is delivered (the command
    // line paces its requests from here); may wait. False: the notification
    // is not delivered now (the datagram stays queued on its socket).
    std::function<bool()> beforeReadable;
    // Help requests, and whether they succeed.
    std::vector<HelpCall> helpCalls;
    bool helpSucceeds = true;
    // Timer ticks delivered so far, to every window: a count that follows
    // the windows' own time (a timer that fell behind ticks once).
    std::uint64_t ticksDelivered = 0;
    // False: the window manager owns the system menu.
    bool systemMenuAvailable = true;

private:
    struct Watch {
        std::function<void()> onReadable;
        bool enabled = true;
    };
    // One pass of the loop, waiting at most maxWaitMs.
    void RunOnce(int maxWaitMs);
    void FireDueTimers();
    // Delivers the ticks of (window, timer id) pairs collected beforehand.
    void DeliverTicks(const std::vector<std::pair<WindowHandle, unsigned>>& due);

    std::map<WindowHandle, Window> m_windows;
    std::map<SocketHandle, Watch> m_watches;
    std::vector<WindowHandle> m_modalStack;
    WindowHandle m_next = 1;
    WindowHandle m_lastCreated = kNoWindow;
};
