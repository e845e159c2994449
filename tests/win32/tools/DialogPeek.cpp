// A helper of the end-to-end run (scripts/e2e-windows.sh), run under Wine
// next to Zerant.exe: it reads what the window shows, so that the run checks
// the screen's texts and finds where xdotool should click.
//
//   DialogPeek text CAPTION ID    the text of control ID of the main window
//   DialogPeek where CAPTION ID   the control's centre on the screen: "X Y"
//   DialogPeek box CAPTION        the text of the open box with that caption
//   DialogPeek checked CAPTION ID "1" when the button ID is checked, else "0"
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

std::string TextOf(HWND control) {
    char text[1024] = "";
    SendMessageA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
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
    if (argc < 4)
        return 2;
    HWND dialog = FindDialog(argv[2], true);
    HWND control = dialog ? GetDlgItem(dialog, std::atoi(argv[3])) : nullptr;
    if (!control)
        return 1;
    if (what == "text") {
        std::printf("%s\n", TextOf(control).c_str());
        return 0;
    }
    if (what == "checked") {
        std::printf("%d\n", SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
        return 0;
    }
    if (what == "where") {
        RECT r{};
        GetWindowRect(control, &r);
        std::printf("%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        return 0;
    }
    return 2;
}
