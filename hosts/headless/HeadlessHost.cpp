/*
 * Keeps windows, controls, timers and socket watches in memory, so that dialogs run without a
 * display. The caller plays the user: Click, Type, PressEnter and the like act on that stored
 * state, and input that a window must hear of goes to its WindowEvents. RunOnce drives the rest:
 * it waits for sockets, runs their callbacks and, in real time, fires due timers; RunModal and
 * RunUntil repeat it. Any handler may destroy windows or change watches, so a handle is looked up
 * again after a callback and no earlier pointer is trusted.
 */
#include "headless/HeadlessHost.h"

#include <algorithm>
#include <utility>

#include "headless/ReadableWait.h"

namespace {

using Clock = std::chrono::steady_clock;

bool IsPushButton(ControlKind kind) {
    return kind == ControlKind::PushButton || kind == ControlKind::DefPushButton;
}

}  // namespace

HeadlessHost::HeadlessHost() = default;
HeadlessHost::~HeadlessHost() = default;

WindowHandle HeadlessHost::CreateDialogWindow(const DialogTemplate& tpl, WindowHandle owner,
                                              WindowEvents& events) {
    const WindowHandle h = m_next++;
    Window w;
    w.tpl = tpl;
    w.owner = owner;
    // Only the address is kept, so the events object must stay alive until DestroyWindow.
    w.events = &events;
    for (const ControlTemplate& c : tpl.controls) {
        Control control;
        control.tpl = c;
        control.text = c.text;
        w.controls.push_back(control);
    }
    m_windows.emplace(h, std::move(w));
    m_lastCreated = h;
    return h;
}

void HeadlessHost::DestroyWindow(WindowHandle w) {
    m_windows.erase(w);
    // A window can be destroyed from inside its own RunModal, while its handle is still on the
    // stack.
    m_modalStack.erase(std::remove(m_modalStack.begin(), m_modalStack.end(), w),
                       m_modalStack.end());
}

WindowHandle HeadlessHost::ActiveWindow() const {
    for (auto it = m_modalStack.rbegin(); it != m_modalStack.rend(); ++it) {
        const Window* w = Find(*it);
        if (w && w->visible)
            return *it;
    }
    return kNoWindow;
}

// Returns the code given to EndModal, or -1 if the window is unknown, was destroyed or was not
// ended. Without realTime there is no loop: onModal has to play the whole dialog and call EndModal
// before it returns.
int HeadlessHost::RunModal(WindowHandle h) {
    Window* w = Find(h);
    if (!w)
        return -1;
    w->visible = true;
    w->ended = false;
    m_modalStack.push_back(h);
    if (onModal)
        onModal(h);
    if (realTime) {
        // 1000 is only an upper bound, since RunOnce shortens the wait to the next timer.
        while (Find(h) && !Find(h)->ended)
            RunOnce(1000);
    }
    // The handlers may have destroyed the window, which would leave the earlier pointer dangling.
    w = Find(h);
    int code = -1;
    if (w && w->ended)
        code = w->endCode;
    // Removed by handle, not popped: DestroyWindow may have taken it out already, and the top
    // would then belong to another dialog.
    m_modalStack.erase(std::remove(m_modalStack.begin(), m_modalStack.end(), h),
                       m_modalStack.end());
    if (w)
        w->visible = false;
    return code;
}

void HeadlessHost::EndModal(WindowHandle h, int code) {
    if (Window* w = Find(h)) {
        // Only a mark: the loop in RunModal sees it once the current RunOnce returns, and the
        // window itself remains until DestroyWindow.
        w->ended = true;
        w->endCode = code;
    }
}

void HeadlessHost::SetText(WindowHandle w, int id, const std::string& text) {
    if (Control* c = FindControl(w, id))
        c->text = text;
}

std::string HeadlessHost::GetText(WindowHandle w, int id) const {
    const Control* c = FindControl(w, id);
    return c ? c->text : std::string();
}

void HeadlessHost::Enable(WindowHandle w, int id, bool enable) {
    if (Control* c = FindControl(w, id))
        c->enabled = enable;
}

bool HeadlessHost::IsEnabled(WindowHandle w, int id) const {
    const Control* c = FindControl(w, id);
    return c && c->enabled;
}

void HeadlessHost::SetCheck(WindowHandle w, int id, bool checked) {
    if (Control* c = FindControl(w, id))
        c->checked = checked;
}

bool HeadlessHost::IsChecked(WindowHandle w, int id) const {
    const Control* c = FindControl(w, id);
    return c && c->checked;
}

void HeadlessHost::SetLimit(WindowHandle w, int id, int maxChars) {
    // Applies to later Type calls; text already present and SetText are not cut. A negative limit
    // means no limit.
    if (Control* c = FindControl(w, id))
        c->limit = maxChars;
}

void HeadlessHost::FocusAndSelectAll(WindowHandle h, int id) {
    if (Window* w = Find(h)) {
        w->focusId = id;
        w->focusSelectedAll = true;
    }
}

bool HeadlessHost::HasSystemMenu(WindowHandle h) const {
    const Window* w = Find(h);
    return w && w->tpl.systemMenu && systemMenuAvailable;
}

void HeadlessHost::AppendSystemMenu(WindowHandle h, unsigned id, const std::string& text) {
    if (Window* w = Find(h))
        w->systemMenu.emplace_back(id, text);
}

void HeadlessHost::SetIcon(WindowHandle h, int iconId, bool big) {
    // Only an icon that the window's template carries can be set.
    Window* w = Find(h);
    if (w && w->tpl.FindIcon(iconId))
        (big ? w->bigIcon : w->smallIcon) = iconId;
}

int HeadlessHost::ShowBox(const BoxRequest& box) {
    // Recorded before onBox runs, so the handler already finds its own box in the list.
    boxes.push_back(box);
    if (onBox)
        return onBox(box);
    return box.defaultButton;
}

// Starting an id that the window already uses restarts that timer with the new period and adds no
// second one.
void HeadlessHost::StartTimer(WindowHandle h, unsigned id, unsigned periodMs) {
    Window* w = Find(h);
    if (!w)
        return;
    const auto due = Clock::now() + std::chrono::milliseconds(periodMs);
    for (Timer& t : w->timers) {
        if (t.id == id) {
            t.periodMs = periodMs;
            t.due = due;
            return;
        }
    }
    w->timers.push_back(Timer{id, periodMs, due});
}

void HeadlessHost::WatchReadable(SocketHandle fd, std::function<void()> onReadable) {
    // Replaces any earlier watch of the same handle and enables it again.
    m_watches[fd] = Watch{std::move(onReadable), true};
}

void HeadlessHost::EnableWatch(SocketHandle fd, bool enable) {
    auto it = m_watches.find(fd);
    if (it != m_watches.end())
        it->second.enabled = enable;
}

void HeadlessHost::Unwatch(SocketHandle fd) {
    m_watches.erase(fd);
}

bool HeadlessHost::Help(WindowHandle w, const std::string& helpPath, unsigned command,
                        unsigned data) {
    helpCalls.push_back(HelpCall{w, helpPath, command, data});
    return helpSucceeds;
}

HeadlessHost::Window* HeadlessHost::Find(WindowHandle w) {
    auto it = m_windows.find(w);
    return it == m_windows.end() ? nullptr : &it->second;
}

const HeadlessHost::Window* HeadlessHost::Find(WindowHandle w) const {
    return const_cast<HeadlessHost*>(this)->Find(w);
}

HeadlessHost::Control* HeadlessHost::FindControl(WindowHandle h, int id) {
    Window* w = Find(h);
    if (!w)
        return nullptr;
    for (Control& c : w->controls) {
        if (c.tpl.id == id)
            return &c;
    }
    return nullptr;
}

const HeadlessHost::Control* HeadlessHost::FindControl(WindowHandle h, int id) const {
    return const_cast<HeadlessHost*>(this)->FindControl(h, id);
}

void HeadlessHost::Click(WindowHandle h, int id) {
    Window* w = Find(h);
    const Control* c = FindControl(h, id);
    if (!w || !c || !c->enabled)
        return;
    if (c->tpl.kind == ControlKind::RadioButton) {
        // An automatic radio button checks itself and unchecks the others of
        // its group before the click is reported.
        for (Control& other : w->controls) {
            // All radio buttons of the window count as one group: with 11, 12 and 13, a click on
            // 12 leaves only 12 checked.
            if (other.tpl.kind == ControlKind::RadioButton)
                other.checked = other.tpl.id == id;
        }
    }
    // Comes last because the handler may destroy the window, and w and c with it.
    w->events->OnHostCommand(id);
}

// Replaces the whole text and returns true only if it went in uncut. With a limit of 3, "abcd"
// stores "abc" and returns false.
bool HeadlessHost::Type(WindowHandle h, int id, const std::string& text) {
    Control* c = FindControl(h, id);
    if (!c || !c->enabled)
        return false;
    if (c->limit >= 0 && text.size() > static_cast<std::size_t>(c->limit)) {
        c->text = text.substr(0, static_cast<std::size_t>(c->limit));
        return false;
    }
    c->text = text;
    return true;
}

void HeadlessHost::PressEnter(WindowHandle h) {
    Window* w = Find(h);
    if (!w)
        return;
    // With the focus on a push button Enter presses it, else the default one.
    const Control* focused = FindControl(h, w->focusId);
    if (focused && IsPushButton(focused->tpl.kind)) {
        // Click ignores a disabled button, so Enter then does nothing and does not fall back to
        // the default one.
        Click(h, focused->tpl.id);
        return;
    }
    for (const Control& c : w->controls) {
        if (c.tpl.kind == ControlKind::DefPushButton) {
            if (c.enabled)
                w->events->OnHostCommand(c.tpl.id);
            // The first default button ends the search even when disabled. After a delivered
            // command the loop must not go on either, as the handler may have destroyed the
            // controls.
            return;
        }
    }
}

void HeadlessHost::PressEsc(WindowHandle h) {
    if (Window* w = Find(h))
        w->events->OnHostCommand(IDCANCEL);
}

void HeadlessHost::PressF1(WindowHandle h) {
    if (Window* w = Find(h))
        w->events->OnHostHelp();
}

void HeadlessHost::MenuCommand(WindowHandle h, int command) {
    if (Window* w = Find(h))
        w->events->OnHostCommand(command);
}

void HeadlessHost::SysCommand(WindowHandle h, unsigned id) {
    if (Window* w = Find(h))
        w->events->OnHostSysCommand(id);
    // The system's default handling, once the window has seen the command.
    if ((id & 0xFFF0u) == kScClose) {
        // Looked up again, since OnHostSysCommand may already have destroyed the window.
        if (Window* w = Find(h))
            w->events->OnHostCommand(IDCANCEL);
    }
}

// Delivers each running timer once, due or not, and leaves the due times alone.
void HeadlessHost::Tick() {
    // Collected first, because a handler may add or remove windows and timers, which would upset a
    // running iteration.
    std::vector<std::pair<WindowHandle, unsigned>> due;
    for (const auto& [h, w] : m_windows) {
        for (const Timer& t : w.timers)
            due.emplace_back(h, t.id);
    }
    DeliverTicks(due);
}

void HeadlessHost::DeliverTicks(const std::vector<std::pair<WindowHandle, unsigned>>& due) {
    // A tick may destroy windows: each is looked up again.
    for (const auto& [h, id] : due) {
        if (Window* w = Find(h)) {
            ++ticksDelivered;
            w->events->OnHostTimer(id);
        }
    }
}

int HeadlessHost::PumpSockets(int timeoutMs) {
    std::vector<SocketHandle> sockets;
    for (const auto& [s, watch] : m_watches) {
        if (watch.enabled)
            sockets.push_back(s);
    }
    int delivered = 0;
    for (const SocketHandle s : WaitReadable(sockets, timeoutMs)) {
        // An earlier callback of this round may have removed or disabled this watch.
        auto it = m_watches.find(s);
        if (it == m_watches.end() || !it->second.enabled)
            continue;
        // Asked before each ready socket; false skips the callback but keeps the watch.
        if (beforeReadable && !beforeReadable())
            continue;
        // Copied: the callback may unwatch or re-watch its own handle.
        std::function<void()> callback = it->second.onReadable;
        callback();
        ++delivered;
    }
    return delivered;
}

void HeadlessHost::FireDueTimers() {
    const auto now = Clock::now();
    std::vector<std::pair<WindowHandle, unsigned>> due;
    for (auto& [h, w] : m_windows) {
        for (Timer& t : w.timers) {
            if (t.due > now)
                continue;
            due.emplace_back(h, t.id);
            // A timer that fell behind ticks once and then keeps its period
            // from now, as a window timer does.
            t.due += std::chrono::milliseconds(t.periodMs);
            // With a period of 100, a timer due at 1000 and seen at 1050 is next due at 1100. Seen
            // at 1250, 1100 is already past, so it becomes 1350.
            if (t.due <= now)
                t.due = now + std::chrono::milliseconds(t.periodMs);
        }
    }
    // Delivered after rescheduling, so a StartTimer call in a handler is not overwritten.
    DeliverTicks(due);
}

void HeadlessHost::RunOnce(int maxWaitMs) {
    int wait = maxWaitMs;
    if (realTime) {
        const auto now = Clock::now();
        for (const auto& [h, w] : m_windows) {
            for (const Timer& t : w.timers) {
                const auto ms =
                    std::chrono::duration_cast<std::chrono::milliseconds>(t.due - now).count();
                // The cast drops the fraction: 4.7 ms left gives 4, and waiting 5 wakes after the
                // due time instead of just before it.
                wait = std::min<int>(wait, ms < 0 ? 0 : static_cast<int>(ms) + 1);
            }
        }
    }
    PumpSockets(wait);
    if (realTime)
        FireDueTimers();
}

bool HeadlessHost::RunUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return done();
        // Rounds last at most 50 ms, so done is asked regularly even when no socket or timer wakes
        // the loop.
        RunOnce(static_cast<int>(std::min<long long>(left, 50)));
    }
    return true;
}
