#include "win32/Win32Host.h"

#include <algorithm>
#include <cstdint>

#include "win32/DialogTemplateBuilder.h"
#include "win32/HelpPage.h"
#include "win32/IconPictures.h"

// Last, after every header of ours (see the header).
#include "system/win32/WideText.h"
#include "system/win32/WinApi.h"
// clang-format off
#include <commctrl.h>
// clang-format on

namespace {

// The message that Windows Sockets posts to the notification window.
constexpr UINT kSocketMessage = WM_APP + 1;
constexpr const char* kNotifyClass = "ZerantSocketNotify";
// Posted to a dialog that was given a focus while it was not active, once it
// is active again and the dialog manager has put back its own.
constexpr UINT kPendingFocusMessage = WM_APP + 2;
// Posted after a click on a radio button without a tab stop: wParam is the
// control that had the focus before the click.
constexpr UINT kGiveBackFocusMessage = WM_APP + 3;

HINSTANCE Instance() {
    return GetModuleHandleA(nullptr);
}

HWND AsHwnd(std::uintptr_t h) {
    return reinterpret_cast<HWND>(h);
}

// A text of UTF-8 in the system's code page.
std::string InCodePage(const std::string& utf8) {
    const std::wstring text = WideFromUtf8(utf8);
    const int wide = static_cast<int>(text.size());
    if (wide == 0)
        return utf8;
    const int narrow =
        WideCharToMultiByte(CP_ACP, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    if (narrow <= 0)
        return utf8;
    std::string out(static_cast<std::size_t>(narrow), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), wide, out.data(), narrow, nullptr, nullptr);
    return out;
}

// shown gives a text as the menu shows it.
template <typename Shown>
HMENU BuildMenu(const std::vector<MenuItemTemplate>& items, bool popup, const Shown& shown) {
    HMENU menu = popup ? CreatePopupMenu() : CreateMenu();
    for (const MenuItemTemplate& item : items) {
        if (!item.items.empty()) {
            AppendMenuA(menu, MF_POPUP | MF_STRING,
                        reinterpret_cast<UINT_PTR>(BuildMenu(item.items, true, shown)),
                        shown(item.text).c_str());
        } else if (item.text.empty()) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            // A key hint stands right-aligned after a tab, as menus show it.
            const std::string text =
                item.keyHint.empty() ? shown(item.text) : shown(item.text) + "\t" + item.keyHint;
            AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(item.command), text.c_str());
        }
    }
    return menu;
}

// Centres the window over its owner, or on the work area without one, and
// keeps it inside the work area.
void Centre(HWND hwnd) {
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    RECT over = work;
    HWND owner = GetWindow(hwnd, GW_OWNER);
    if (owner && IsWindowVisible(owner) && !IsIconic(owner))
        GetWindowRect(owner, &over);
    RECT own{};
    GetWindowRect(hwnd, &own);
    const int w = own.right - own.left;
    const int h = own.bottom - own.top;
    int x = over.left + (over.right - over.left - w) / 2;
    int y = over.top + (over.bottom - over.top - h) / 2;
    x = std::max<int>(work.left, std::min<int>(x, work.right - w));
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - h));
    SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool ModifierHeld() {
    return (GetKeyState(VK_SHIFT) | GetKeyState(VK_CONTROL) | GetKeyState(VK_MENU)) & 0x8000;
}

// Windows makes a WM_TIMER only when no posted message is waiting, and a
// socket that keeps receiving keeps a notification posted: under a flood of
// datagrams no tick would come, and no time-out would end. So after each
// notification the ticks that are due are taken out of turn (a look for
// WM_TIMER alone passes the posted messages by) and delivered; each is
// taken once, and the timer goes on from there as usual.
void DeliverDueTicks() {
    MSG tick;
    while (PeekMessageA(&tick, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
        DispatchMessageA(&tick);
}

}  // namespace

struct Win32Host::Window {
    DialogTemplate tpl;
    WindowEvents* events = nullptr;  // null once the window is being destroyed
    HWND hwnd = nullptr;
    HMENU menu = nullptr;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    HACCEL shortcuts = nullptr;  // the radio buttons' Ctrl+digit keys
    std::vector<int> readOnly;   // entries the program disabled
    // The control that had the focus when the window was last deactivated,
    // or that is to get it when the window is active again.
    int savedFocus = 0;
    bool focusPending = false;
    // The control that had the focus before a radio button took it.
    HWND beforeRadio = nullptr;
    bool ended = false;
    int endCode = 0;

    const ControlTemplate* Control(int id) const {
        for (const ControlTemplate& c : tpl.controls) {
            if (c.id == id)
                return &c;
        }
        return nullptr;
    }
    bool IsEntry(int id) const {
        const ControlTemplate* c = Control(id);
        return c && c->kind == ControlKind::Edit;
    }
    bool IsReadOnly(int id) const {
        return std::find(readOnly.begin(), readOnly.end(), id) != readOnly.end();
    }
    // A radio button takes the tab stop whenever it is checked, by a click
    // or by the program; one that the template gives none loses it again,
    // so Tab keeps passing it by.
    void KeepRadioTabStops() const {
        for (const ControlTemplate& c : tpl.controls) {
            if (c.kind != ControlKind::RadioButton || c.tabStop)
                continue;
            if (HWND control = GetDlgItem(hwnd, c.id)) {
                const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
                if (style & WS_TABSTOP)
                    SetWindowLongPtrW(control, GWL_STYLE,
                                      style & ~static_cast<LONG_PTR>(WS_TABSTOP));
            }
        }
    }
};

// The notification window reaches the host's watches through this.
struct NotifyAccess {
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg != kSocketMessage)
            return DefWindowProcA(hwnd, msg, wParam, lParam);
        auto* host = reinterpret_cast<Win32Host*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (!host || WSAGETSELECTEVENT(lParam) != FD_READ)
            return 0;
        // A notification of a socket that is no longer watched is dropped.
        auto it = host->m_watches.find(static_cast<SocketHandle>(wParam));
        if (it == host->m_watches.end() || !it->second.enabled)
            return 0;
        // Copied: the handler may end or replace its own watch.
        const std::function<void()> handler = it->second.onReadable;
        handler();
        DeliverDueTicks();
        return 0;
    }
};

namespace {

INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        return TRUE;  // the focus goes to the first tab stop
    }
    auto* w = reinterpret_cast<Win32Host::Window*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    if (!w || !w->events)
        return FALSE;
    switch (msg) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const HWND control = reinterpret_cast<HWND>(lParam);
            // Menus and accelerators, and clicks on buttons; the entries'
            // notifications are not commands.
            if (control && HIWORD(wParam) != BN_CLICKED)
                return FALSE;
            // Enter on a disabled default button presses nothing.
            if (control && !IsWindowEnabled(control))
                return TRUE;
            if (control) {
                w->KeepRadioTabStops();
                // A click gives a radio button the focus; one without a tab
                // stop gives it back, so that it never holds the focus and
                // the arrow keys never switch the function unseen.
                const ControlTemplate* c = w->Control(id);
                if (c && c->kind == ControlKind::RadioButton && !c->tabStop &&
                    GetFocus() == control && w->beforeRadio)
                    PostMessageW(hwnd, kGiveBackFocusMessage,
                                 reinterpret_cast<WPARAM>(w->beforeRadio), 0);
            }
            w->events->OnHostCommand(id);
            return TRUE;
        }
        case kGiveBackFocusMessage: {
            const HWND before = reinterpret_cast<HWND>(wParam);
            if (IsChild(hwnd, before) && IsWindowEnabled(before) && GetActiveWindow() == hwnd)
                SendMessageW(hwnd, WM_NEXTDLGCTL, wParam, TRUE);
            return TRUE;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                if (!w->focusPending) {
                    HWND focus = GetFocus();
                    w->savedFocus = focus && IsChild(hwnd, focus) ? GetDlgCtrlID(focus) : 0;
                }
            } else if (w->focusPending) {
                PostMessageW(hwnd, kPendingFocusMessage, 0, 0);
            }
            return FALSE;  // the dialog manager keeps and restores its focus
        case kPendingFocusMessage:
            if (w->focusPending && GetActiveWindow() == hwnd) {
                w->focusPending = false;
                if (HWND control = GetDlgItem(hwnd, w->savedFocus)) {
                    SendMessageW(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
                    SendMessageW(control, EM_SETSEL, 0, -1);
                }
            }
            return TRUE;
        case WM_SYSCOMMAND:
            w->events->OnHostSysCommand(static_cast<unsigned>(wParam));
            // The system's own commands (move, minimise, close, ...) then
            // get their default handling; Close ends in WM_CLOSE.
            return (wParam & 0xFFF0) < 0xF000 ? TRUE : FALSE;
        case WM_CLOSE:
            w->events->OnHostCommand(IDCANCEL);
            return TRUE;
        case WM_TIMER:
            w->events->OnHostTimer(static_cast<unsigned>(wParam));
            return TRUE;
        case WM_HELP:
            if (!ModifierHeld())
                w->events->OnHostHelp();
            return TRUE;
        case WM_PAINT: {
            if (!IsIconic(hwnd) || !w->bigIcon)
                return FALSE;
            // Minimised: the icon, centred in the client area.
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            SendMessageA(hwnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
            const int cxIcon = GetSystemMetrics(SM_CXICON);
            const int cyIcon = GetSystemMetrics(SM_CYICON);
            RECT rect;
            GetClientRect(hwnd, &rect);
            const int x = (rect.right - rect.left - cxIcon + 1) / 2;
            const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
            DrawIcon(dc, x, y, w->bigIcon);
            EndPaint(hwnd, &ps);
            return TRUE;
        }
        case WM_QUERYDRAGICON:
            return reinterpret_cast<INT_PTR>(w->bigIcon);
        default:
            return FALSE;
    }
}

}  // namespace

namespace {

// Notes, for a radio button, which control had the focus before it.
LRESULT CALLBACK RadioProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                           DWORD_PTR window) {
    if (msg == WM_SETFOCUS) {
        auto* w = reinterpret_cast<Win32Host::Window*>(window);
        const HWND before = reinterpret_cast<HWND>(wParam);
        const int id = before ? GetDlgCtrlID(before) : 0;
        const ControlTemplate* c = before && IsChild(w->hwnd, before) ? w->Control(id) : nullptr;
        w->beforeRadio = c && c->kind != ControlKind::RadioButton ? before : nullptr;
    }
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

// The radio buttons' shortcuts: an accelerator table of the window, and
// each key as the button's tool tip.
void AddShortcuts(Win32Host::Window& w, const Translator& texts) {
    const std::vector<KeyShortcut> keys = w.tpl.RadioShortcuts();
    if (keys.empty())
        return;
    std::vector<ACCEL> table;
    for (const KeyShortcut& key : keys)
        table.push_back(ACCEL{FVIRTKEY | FCONTROL, static_cast<WORD>('0' + key.digit),
                              static_cast<WORD>(key.controlId)});
    w.shortcuts = CreateAcceleratorTableW(table.data(), static_cast<int>(table.size()));

    static const bool common = [] {
        INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
        return InitCommonControlsEx(&init) != FALSE;
    }();
    if (!common)
        return;
    for (const KeyShortcut& key : keys) {
        if (HWND radio = GetDlgItem(w.hwnd, key.controlId))
            SetWindowSubclass(radio, RadioProc, 1, reinterpret_cast<DWORD_PTR>(&w));
    }
    // Owned by the dialog, so it goes with it.
    HWND tips = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, w.hwnd,
                                nullptr, Instance(), nullptr);
    if (!tips)
        return;
    for (const KeyShortcut& key : keys) {
        std::wstring hint = WideFromUtf8(texts(key.Hint()));
        TOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V1_SIZE;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = w.hwnd;
        tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(w.hwnd, key.controlId));
        tool.lpszText = hint.data();  // copied by the tool tip
        SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

}  // namespace

Win32Host::Win32Host(Translator texts) : m_texts(std::move(texts)) {}

std::string Win32Host::Shown(const std::string& text) const {
    const std::string translated = m_texts(text);
    return translated == text ? text : InCodePage(translated);
}

Win32Host::~Win32Host() {
    for (auto& [handle, window] : m_windows) {
        window->events = nullptr;
        if (window->hwnd)
            ::DestroyWindow(window->hwnd);
        if (window->menu)
            DestroyMenu(window->menu);
        if (window->shortcuts)
            DestroyAcceleratorTable(window->shortcuts);
    }
    if (m_notifyWindow)
        ::DestroyWindow(AsHwnd(m_notifyWindow));
}

Win32Host::Window* Win32Host::Find(WindowHandle w) const {
    auto it = m_windows.find(w);
    return it == m_windows.end() ? nullptr : it->second.get();
}

std::uintptr_t Win32Host::NativeWindow(WindowHandle w) const {
    const Window* window = Find(w);
    return window ? reinterpret_cast<std::uintptr_t>(window->hwnd) : 0;
}

WindowHandle Win32Host::CreateDialogWindow(const DialogTemplate& tpl, WindowHandle owner,
                                           WindowEvents& events) {
    auto window = std::make_unique<Window>();
    window->tpl = tpl;
    window->events = &events;
    // The template as shown: its caption and control texts translated.
    DialogTemplate shown = tpl;
    shown.caption = Shown(tpl.caption);
    for (ControlTemplate& c : shown.controls) {
        if (c.kind != ControlKind::Edit)
            c.text = Shown(c.text);
    }
    const std::vector<std::uint16_t> layout = BuildDialogTemplate(shown);
    const Window* ownerWindow = Find(owner);
    // A Unicode dialog, so that its entries keep every character typed.
    window->hwnd =
        CreateDialogIndirectParamW(Instance(), reinterpret_cast<LPCDLGTEMPLATEW>(layout.data()),
                                   ownerWindow ? ownerWindow->hwnd : nullptr, DialogProc,
                                   reinterpret_cast<LPARAM>(window.get()));
    if (!window->hwnd)
        return kNoWindow;
    AddShortcuts(*window, m_texts);
    if (tpl.menu) {
        // Attached after creation: the window grows so that the client area
        // keeps the template's size.
        RECT client{};
        GetClientRect(window->hwnd, &client);
        window->menu = BuildMenu(tpl.menu->items, false,
                                 [this](const std::string& text) { return Shown(text); });
        SetMenu(window->hwnd, window->menu);
        RECT frame = client;
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(window->hwnd, GWL_STYLE)),
                           TRUE, static_cast<DWORD>(GetWindowLongPtrA(window->hwnd, GWL_EXSTYLE)));
        SetWindowPos(window->hwnd, nullptr, 0, 0, frame.right - frame.left,
                     frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Icon controls show the template's pictures.
    for (const ControlTemplate& c : tpl.controls) {
        if (c.kind == ControlKind::StaticIcon && c.icon) {
            if (HICON icon = LoadIconPicture(*c.icon, GetSystemMetrics(SM_CXICON)))
                SendDlgItemMessageA(window->hwnd, c.id, STM_SETICON, reinterpret_cast<WPARAM>(icon),
                                    0);
        }
    }
    const WindowHandle h = m_next++;
    m_windows.emplace(h, std::move(window));
    return h;
}

void Win32Host::DestroyWindow(WindowHandle w) {
    auto it = m_windows.find(w);
    if (it == m_windows.end())
        return;
    std::unique_ptr<Window> window = std::move(it->second);
    m_windows.erase(it);
    m_modalStack.erase(std::remove(m_modalStack.begin(), m_modalStack.end(), w),
                       m_modalStack.end());
    window->events = nullptr;
    if (window->hwnd)
        ::DestroyWindow(window->hwnd);  // destroys the attached menu and the tool tips too
    if (window->shortcuts)
        DestroyAcceleratorTable(window->shortcuts);
}

WindowHandle Win32Host::ActiveWindow() const {
    for (auto it = m_modalStack.rbegin(); it != m_modalStack.rend(); ++it) {
        const Window* w = Find(*it);
        if (w && IsWindowVisible(w->hwnd))
            return *it;
    }
    return kNoWindow;
}

int Win32Host::RunModal(WindowHandle h) {
    Window* w = Find(h);
    if (!w)
        return -1;
    const HWND hwnd = w->hwnd;
    const HWND owner = GetWindow(hwnd, GW_OWNER);
    w->ended = false;
    Centre(hwnd);
    if (owner)
        EnableWindow(owner, FALSE);
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    m_modalStack.push_back(h);
    MSG msg;
    bool quit = false;
    while ((w = Find(h)) && !w->ended) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            quit = got == 0;
            break;
        }
        const bool ours = msg.hwnd == hwnd || IsChild(hwnd, msg.hwnd);
        if (ours && w->shortcuts && TranslateAcceleratorW(hwnd, w->shortcuts, &msg))
            continue;
        if (!IsDialogMessageW(hwnd, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    m_modalStack.erase(std::remove(m_modalStack.begin(), m_modalStack.end(), h),
                       m_modalStack.end());
    // The owner takes the input back before this window goes.
    if (owner)
        EnableWindow(owner, TRUE);
    w = Find(h);
    const int code = w && w->ended ? w->endCode : -1;
    if (w) {
        if (owner && GetActiveWindow() == hwnd)
            SetActiveWindow(owner);
        ShowWindow(hwnd, SW_HIDE);
    }
    if (quit)
        PostQuitMessage(static_cast<int>(msg.wParam));
    return code;
}

void Win32Host::EndModal(WindowHandle h, int code) {
    if (Window* w = Find(h)) {
        w->ended = true;
        w->endCode = code;
        PostMessageA(w->hwnd, WM_NULL, 0, 0);  // wakes the loop
    }
}

void Win32Host::SetText(WindowHandle h, int id, const std::string& text) {
    Window* w = Find(h);
    if (!w)
        return;
    if (w->IsEntry(id))
        SetDlgItemTextW(w->hwnd, id, WideFromUtf8(text).c_str());
    else
        SetDlgItemTextA(w->hwnd, id, Shown(text).c_str());
}

std::string Win32Host::GetText(WindowHandle h, int id) const {
    const Window* w = Find(h);
    HWND control = w ? GetDlgItem(w->hwnd, id) : nullptr;
    if (!control)
        return {};
    if (w->IsEntry(id)) {
        const int length = GetWindowTextLengthW(control);
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        const int got = GetWindowTextW(control, text.data(), length + 1);
        text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
        return Utf8FromWide(text);
    }
    const int length = GetWindowTextLengthA(control);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int got = GetWindowTextA(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

void Win32Host::Enable(WindowHandle h, int id, bool enable) {
    Window* w = Find(h);
    HWND control = w ? GetDlgItem(w->hwnd, id) : nullptr;
    if (!control)
        return;
    if (!w->IsEntry(id)) {
        EnableWindow(control, enable);
        return;
    }
    // A disabled entry could be neither read well nor copied from: it takes
    // no typing and no tab stop instead, and a click still selects in it.
    SendMessageW(control, EM_SETREADONLY, enable ? FALSE : TRUE, 0);
    LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    const ControlTemplate* c = w->Control(id);
    if (enable && c->tabStop)
        style |= WS_TABSTOP;
    else if (!enable)
        style &= ~static_cast<LONG_PTR>(WS_TABSTOP);
    SetWindowLongPtrW(control, GWL_STYLE, style);
    w->readOnly.erase(std::remove(w->readOnly.begin(), w->readOnly.end(), id), w->readOnly.end());
    if (!enable) {
        w->readOnly.push_back(id);
        // The focus leaves it, as it leaves a disabled control.
        if (GetFocus() == control)
            SendMessageW(w->hwnd, WM_NEXTDLGCTL, 0, FALSE);
    }
}

bool Win32Host::IsEnabled(WindowHandle h, int id) const {
    const Window* w = Find(h);
    HWND control = w ? GetDlgItem(w->hwnd, id) : nullptr;
    return control && IsWindowEnabled(control) && !w->IsReadOnly(id);
}

void Win32Host::SetCheck(WindowHandle h, int id, bool checked) {
    if (Window* w = Find(h)) {
        CheckDlgButton(w->hwnd, id, checked ? BST_CHECKED : BST_UNCHECKED);
        w->KeepRadioTabStops();
    }
}

bool Win32Host::IsChecked(WindowHandle h, int id) const {
    const Window* w = Find(h);
    return w && IsDlgButtonChecked(w->hwnd, id) == BST_CHECKED;
}

void Win32Host::SetLimit(WindowHandle h, int id, int maxChars) {
    if (Window* w = Find(h))
        SendDlgItemMessageA(w->hwnd, id, EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
}

void Win32Host::FocusAndSelectAll(WindowHandle h, int id) {
    Window* w = Find(h);
    HWND control = w ? GetDlgItem(w->hwnd, id) : nullptr;
    if (!control)
        return;
    if (GetActiveWindow() != w->hwnd) {
        // Setting the focus now would activate the window over whatever the
        // user works in: it goes there when the window is active again.
        w->savedFocus = id;
        w->focusPending = true;
        SendMessageW(control, EM_SETSEL, 0, -1);
        return;
    }
    w->focusPending = false;
    SendMessageW(w->hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    SendMessageW(control, EM_SETSEL, 0, -1);
}

int Win32Host::FocusedControl(WindowHandle h) const {
    const Window* w = Find(h);
    if (!w)
        return kNoControl;
    if (m_boxesOpen > 0 || (!m_modalStack.empty() && m_modalStack.back() != h))
        return kInputElsewhere;
    int id = w->savedFocus;
    if (GetActiveWindow() == w->hwnd && !w->focusPending) {
        HWND focus = GetFocus();
        id = focus && IsChild(w->hwnd, focus) ? GetDlgCtrlID(focus) : kNoControl;
    }
    HWND control = id != kNoControl ? GetDlgItem(w->hwnd, id) : nullptr;
    return control && IsWindowEnabled(control) ? id : kNoControl;
}

bool Win32Host::HasSystemMenu(WindowHandle h) const {
    const Window* w = Find(h);
    return w && GetSystemMenu(w->hwnd, FALSE) != nullptr;
}

void Win32Host::AppendSystemMenu(WindowHandle h, unsigned id, const std::string& text) {
    Window* w = Find(h);
    HMENU menu = w ? GetSystemMenu(w->hwnd, FALSE) : nullptr;
    if (!menu)
        return;
    if (text.empty())
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    else
        AppendMenuA(menu, MF_STRING, id, Shown(text).c_str());
}

void Win32Host::SetIcon(WindowHandle h, int iconId, bool big) {
    Window* w = Find(h);
    const IconTemplate* icon = w ? w->tpl.FindIcon(iconId) : nullptr;
    if (!icon)
        return;
    HICON& slot = big ? w->bigIcon : w->smallIcon;
    if (!slot)
        slot = LoadIconPicture(*icon, GetSystemMetrics(big ? SM_CXICON : SM_CXSMICON));
    if (slot)
        SendMessageA(w->hwnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL,
                     reinterpret_cast<LPARAM>(slot));
}

int Win32Host::ShowBox(const BoxRequest& box) {
    UINT type = box.buttons == BoxButtons::YesNo ? MB_YESNO : MB_OK;
    if (box.buttons == BoxButtons::YesNo && box.defaultButton == IDNO)
        type |= MB_DEFBUTTON2;
    if (box.icon == BoxIcon::Warning)
        type |= MB_ICONEXCLAMATION;
    else if (box.icon == BoxIcon::Information)
        type |= MB_ICONINFORMATION;
    const Window* owner = Find(box.owner);
    if (!owner)
        type |= MB_TASKMODAL;
    // MessageBox runs its own loop, which dispatches the thread's timer and
    // socket messages while it is open.
    ++m_boxesOpen;
    const int answer = MessageBoxA(owner ? owner->hwnd : nullptr, Shown(box.text).c_str(),
                                   Shown(box.caption).c_str(), type);
    --m_boxesOpen;
    return answer;
}

void Win32Host::StartTimer(WindowHandle h, unsigned id, unsigned periodMs) {
    if (Window* w = Find(h))
        ::SetTimer(w->hwnd, id, periodMs, nullptr);
}

void Win32Host::EnsureNotifyWindow() {
    if (m_notifyWindow)
        return;
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = NotifyAccess::Proc;
        wc.hInstance = Instance();
        wc.lpszClassName = kNotifyClass;
        return RegisterClassA(&wc) != 0;
    }();
    if (!registered)
        return;
    HWND hwnd = CreateWindowExA(0, kNotifyClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                Instance(), nullptr);
    if (!hwnd)
        return;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_notifyWindow = reinterpret_cast<std::uintptr_t>(hwnd);
}

void Win32Host::WatchReadable(SocketHandle s, std::function<void()> onReadable) {
    EnsureNotifyWindow();
    m_watches[s] = Watch{std::move(onReadable), true};
    WSAAsyncSelect(static_cast<SOCKET>(s), AsHwnd(m_notifyWindow), kSocketMessage, FD_READ);
}

void Win32Host::EnableWatch(SocketHandle s, bool enable) {
    auto it = m_watches.find(s);
    if (it == m_watches.end())
        return;
    it->second.enabled = enable;
    // Registering again posts a notification at once if data waits.
    if (enable)
        WSAAsyncSelect(static_cast<SOCKET>(s), AsHwnd(m_notifyWindow), kSocketMessage, FD_READ);
}

void Win32Host::Unwatch(SocketHandle s) {
    if (m_watches.erase(s) && m_notifyWindow)
        WSAAsyncSelect(static_cast<SOCKET>(s), AsHwnd(m_notifyWindow), 0, 0);
}

bool Win32Host::Help(WindowHandle w, const std::string& helpPath, unsigned command, unsigned data) {
    if (command == HELP_QUIT)
        return true;  // a page in the browser holds nothing to release
    if (command != HELP_FINDER && command != HELP_CONTEXT)
        return false;
    std::string anchor;
    if (command == HELP_CONTEXT) {
        for (const auto& [handle, window] : m_windows) {
            if (window->tpl.HelpContext() == data)
                anchor = window->tpl.helpAnchor;
        }
    }
    const Window* owner = Find(w);
    return OpenHelpPage(owner ? reinterpret_cast<std::uintptr_t>(owner->hwnd) : 0, helpPath,
                        anchor);
}
