// A helper of the end-to-end run (scripts/e2e-windows.sh), run under Wine
// next to Zerant.exe: it reads what the window shows, so that the run checks
// the screen's texts and finds where xdotool should click.
//
//   DialogPeek text CAPTION ID    the text of control ID of the main window
//   DialogPeek where CAPTION ID   the control's centre on the screen: "X Y"
//   DialogPeek box CAPTION        the text of the open box with that caption
//   DialogPeek checked CAPTION ID "1" when the button ID is checked, else "0"
//   DialogPeek focus CAPTION      the id of the main window's control that has
//                                 the focus, "0" for none, "-" when another
//                                 window is active
//   DialogPeek active CAPTION     "1" when the main window is its thread's
//                                 active window, else "0"
//   DialogPeek selection CAPTION ID  the entry's selection: "START END"
//   DialogPeek style CAPTION ID   the control's state as words: "enabled" or
//                                 "disabled", "tabstop" or "notabstop", and
//                                 "readonly" for a read-only entry
//   DialogPeek rect CAPTION ID    the control's rectangle on the screen: "X Y W H"
//   DialogPeek clipboard          the clipboard's text, as UTF-8
//   DialogPeek close CAPTION      closes the open box with that caption (OK)
//   DialogPeek set CAPTION ID TEXT
//                                 puts TEXT into the entry ID, as typing does
//   DialogPeek press CAPTION ID   presses the button ID (its command)
//   DialogPeek time CAPTION ID TEXT [GAP]
//                                 presses the button ID and prints the
//                                 milliseconds from the start of the exchange
//                                 (the button disabled) until a box showing
//                                 TEXT opens (at most 30 s); with GAP, it
//                                 first closes the open box and presses GAP
//                                 milliseconds after it went
//
// The main window is the dialog with that caption that holds control 1001;
// a box is one that does not. Exit status 1 when nothing is found.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Last, after every header of ours (see the header).
#include "system/win32/WinApi.h"

namespace {

struct Search {
    const char* caption;
    bool mainWindow;
    HWND found;
};

BOOL CALLBACK Visit(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    char title[256] = "";
    char cls[64] = "";
    GetWindowTextA(hwnd, title, sizeof title);
    GetClassNameA(hwnd, cls, sizeof cls);
    // Visibility is not told across desktops; the run waits for the window.
    if (std::strcmp(title, search->caption) != 0 || std::strcmp(cls, "#32770") != 0)
        return TRUE;
    if ((GetDlgItem(hwnd, 1001) != nullptr) == search->mainWindow) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The window runs on the desktop that the run made for it (wine explorer
// /desktop=NAME), named by ZERANT_DESKTOP; without it, on this one.
HWND FindDialog(const char* caption, bool mainWindow) {
    Search search{caption, mainWindow, nullptr};
    const char* name = std::getenv("ZERANT_DESKTOP");
    HDESK desktop =
        name ? OpenDesktopA(name, 0, FALSE, DESKTOP_READOBJECTS | DESKTOP_ENUMERATE) : nullptr;
    if (desktop) {
        EnumDesktopWindows(desktop, Visit, reinterpret_cast<LPARAM>(&search));
        CloseDesktop(desktop);
    } else {
        EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    }
    return search.found;
}

std::string Utf8(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), n, nullptr, nullptr);
    bytes.resize(bytes.size() - 1);
    return bytes;
}

// As UTF-8, so that the run compares what was typed character for character.
std::string TextOf(HWND control) {
    wchar_t text[1024] = L"";
    SendMessageW(control, WM_GETTEXT, sizeof text / sizeof text[0], reinterpret_cast<LPARAM>(text));
    return Utf8(text);
}

// The thread's focus and active window, as the window's own thread sees them.
GUITHREADINFO ThreadInfo(HWND dialog) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
    return info;
}

int Clipboard() {
    if (!OpenClipboard(nullptr))
        return 1;
    std::string text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = Utf8(wide);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    std::printf("%s\n", text.c_str());
    return 0;
}

double Seconds() {
    LARGE_INTEGER now{};
    LARGE_INTEGER rate{};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&rate);
    return static_cast<double>(now.QuadPart) / static_cast<double>(rate.QuadPart);
}

// Waits up to 30 s for done; false when it never came.
template <typename Done>
bool Await(const Done& done) {
    for (const double start = Seconds(); Seconds() - start < 30; Sleep(2)) {
        if (done())
            return true;
    }
    return false;
}

// The time of a lookup or set exchange from its start to the box with the
// text: the press is the button's command posted to the dialog, and the
// exchange starts when the window disables the button. With gapMs, the open
// box is closed first and the press comes gapMs after it went.
// Closes the box as its OK button does; false when it stays open.
bool CloseBox(HWND box) {
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return Await([&] { return !IsWindow(box); });
}

int TimeToBox(HWND dialog, const char* caption, int id, const std::string& text, int gapMs) {
    HWND old = FindDialog(caption, false);
    if (gapMs >= 0 && old) {
        if (!CloseBox(old)) {
            std::fprintf(stderr, "the open box did not close\n");
            return 1;
        }
        Sleep(static_cast<DWORD>(gapMs));
        old = nullptr;  // gone: the next box may be given its handle again
    }
    HWND button = GetDlgItem(dialog, id);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    if (!Await([&] { return !IsWindowEnabled(button); })) {
        std::fprintf(stderr, "the press started no exchange\n");
        return 1;
    }
    const double start = Seconds();
    const auto boxOpen = [&] {
        HWND box = FindDialog(caption, false);
        HWND label = box && box != old ? GetDlgItem(box, 0xFFFF) : nullptr;
        return label && TextOf(label) == text;
    };
    if (!Await(boxOpen)) {
        std::fprintf(stderr, "no box with the text opened\n");
        return 1;
    }
    std::printf("%d\n", static_cast<int>((Seconds() - start) * 1000));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "clipboard")
        return Clipboard();
    if (argc < 3)
        return 2;
    const std::string what = argv[1];
    if (what == "box") {
        HWND box = FindDialog(argv[2], false);
        if (!box)
            return 1;
        // The text of a box is its static control 0xFFFF.
        HWND text = GetDlgItem(box, 0xFFFF);
        std::printf("%s\n", text ? TextOf(text).c_str() : "");
        return 0;
    }
    if (what == "focus" || what == "active") {
        HWND dialog = FindDialog(argv[2], true);
        if (!dialog)
            return 1;
        const GUITHREADINFO info = ThreadInfo(dialog);
        if (what == "active") {
            std::printf("%d\n", info.hwndActive == dialog ? 1 : 0);
        } else if (info.hwndActive != dialog) {
            std::printf("-\n");
        } else {
            const bool ours = info.hwndFocus && IsChild(dialog, info.hwndFocus);
            std::printf("%d\n", ours ? GetDlgCtrlID(info.hwndFocus) : 0);
        }
        return 0;
    }
    if (what == "close") {
        HWND box = FindDialog(argv[2], false);
        return box && CloseBox(box) ? 0 : 1;
    }
    if (argc < 4)
        return 2;
    HWND dialog = FindDialog(argv[2], true);
    HWND control = dialog ? GetDlgItem(dialog, std::atoi(argv[3])) : nullptr;
    if (!control)
        return 1;
    if (what == "set" && argc >= 5) {
        SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[4]));
        return 0;
    }
    if (what == "press") {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(std::atoi(argv[3]), BN_CLICKED),
                     reinterpret_cast<LPARAM>(control));
        return 0;
    }
    if (what == "text") {
        std::printf("%s\n", TextOf(control).c_str());
        return 0;
    }
    if (what == "checked") {
        std::printf("%d\n", SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
        return 0;
    }
    if (what == "selection") {
        DWORD start = 0, end = 0;
        SendMessageA(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        std::printf("%lu %lu\n", static_cast<unsigned long>(start),
                    static_cast<unsigned long>(end));
        return 0;
    }
    if (what == "style") {
        const LONG style = GetWindowLongA(control, GWL_STYLE);
        char cls[16] = "";
        GetClassNameA(control, cls, sizeof cls);
        const bool edit = lstrcmpiA(cls, "Edit") == 0;
        std::printf("%s %s%s\n", IsWindowEnabled(control) ? "enabled" : "disabled",
                    style & WS_TABSTOP ? "tabstop" : "notabstop",
                    edit && (style & ES_READONLY) ? " readonly" : "");
        return 0;
    }
    if (what == "rect") {
        RECT r{};
        GetWindowRect(control, &r);
        std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
        return 0;
    }
    if (what == "time" && argc >= 5)
        return TimeToBox(dialog, argv[2], std::atoi(argv[3]), argv[4],
                         argc > 5 ? std::atoi(argv[5]) : -1);
    if (what == "where") {
        RECT r{};
        GetWindowRect(control, &r);
        std::printf("%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        return 0;
    }
    return 2;
}
