// The Windows window in German and French, measured with the dialog's own
// font: every label, radio, push button and group text of both dialogs fits
// its control (GetTextExtentPoint32), in English too; the catalogue the
// executable carries is the one of the user's interface language; and a box
// shows its text in that language.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "framework/MoCatalogue.h"
#include "framework/Translator.h"
#include "system/UserCatalogue.h"
#include "ui/Resources.h"
#include "win32/Win32Host.h"

// Last, after every header of ours (see the header).
#include "system/win32/WinApi.h"

namespace {

// The catalogue of a language as this executable carries it.
std::unique_ptr<Catalogue> Carried(const char* name) {
    HRSRC found = FindResourceA(nullptr, name, MAKEINTRESOURCEA(10));
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        return nullptr;
    return MoCatalogue::Parse(
        std::string(static_cast<const char*>(bytes), SizeofResource(nullptr, found)));
}

Translator TextsOf(const char* language) {
    if (std::string(language) == "en")
        return Translator();
    return Translator(Carried(language), ComposedTextFormats());
}

class NoEvents : public WindowEvents {
    void OnHostCommand(int) override {}
    void OnHostSysCommand(unsigned) override {}
    void OnHostTimer(unsigned) override {}
    void OnHostHelp() override {}
};

std::string WindowText(HWND hwnd) {
    char text[512] = "";
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

// The pixels a control's text needs in its font, the mnemonic's & left out:
// a radio button adds its circle and the gap after it, a push button its
// edges, a group box the frame's corner on both sides of its title.
int Needed(HWND control, ControlKind kind) {
    std::string text = WindowText(control);
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    HDC dc = GetDC(control);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    switch (kind) {
        case ControlKind::RadioButton:
            return size.cx + GetSystemMetrics(SM_CXMENUCHECK) + metrics.tmAveCharWidth / 2;
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
            return size.cx + 4 * GetSystemMetrics(SM_CXEDGE);
        case ControlKind::GroupBox:
            return size.cx + 2 * metrics.tmAveCharWidth;
        default:
            return size.cx;
    }
}

// Reads the text of the thread's open box into *param and closes the box.
BOOL CALLBACK ReadAndCloseBox(HWND hwnd, LPARAM param) {
    HWND text = GetDlgItem(hwnd, 0xFFFF);
    if (!text)
        return TRUE;
    *reinterpret_cast<std::string*>(param) = WindowText(text);
    PostMessageA(hwnd, WM_COMMAND, IDOK, 0);
    return FALSE;
}

}  // namespace

TEST(WindowsLanguage, EveryTextFitsItsControlInEveryLanguage) {
    for (const char* language : {"en", "MO_DE", "MO_FR"}) {
        SCOPED_TRACE(language);
        Win32Host host(TextsOf(language));
        NoEvents events;
        for (const DialogTemplate* tpl : {&MainDialogTemplate(), &AboutDialogTemplate()}) {
            const WindowHandle w = host.CreateDialogWindow(*tpl, kNoWindow, events);
            HWND dialog = reinterpret_cast<HWND>(host.NativeWindow(w));
            ASSERT_NE(dialog, nullptr);
            const auto fits = [&](int id, ControlKind kind) {
                HWND control = GetDlgItem(dialog, id);
                RECT client{};
                GetClientRect(control, &client);
                EXPECT_LE(Needed(control, kind), client.right)
                    << "\"" << WindowText(control) << "\" in control " << id << " of dialog "
                    << tpl->id;
            };
            for (const ControlTemplate& c : tpl->controls) {
                if (c.kind == ControlKind::Edit || c.kind == ControlKind::StaticIcon ||
                    c.id == IDC_STATIC)
                    continue;
                fits(c.id, c.kind);
            }
            // Both texts of the action button; the texts without an id of
            // their own are measured by their position in the dialog.
            if (tpl == &MainDialogTemplate()) {
                for (const char* action : {"Get IP Address", "Set Parameters"}) {
                    host.SetText(w, IDC_ACTION, action);
                    fits(IDC_ACTION, ControlKind::DefPushButton);
                }
            }
            for (HWND child = GetWindow(dialog, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                if (GetDlgCtrlID(child) != IDC_STATIC && GetDlgCtrlID(child) != 0xFFFF)
                    continue;
                char cls[32] = "";
                GetClassNameA(child, cls, sizeof cls);
                const bool group =
                    (GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX &&
                    std::string(cls) == "Button";
                if (WindowText(child).empty())
                    continue;
                RECT client{};
                GetClientRect(child, &client);
                EXPECT_LE(Needed(child, group ? ControlKind::GroupBox : ControlKind::StaticText),
                          client.right)
                    << "\"" << WindowText(child) << "\" of dialog " << tpl->id;
            }
            host.DestroyWindow(w);
        }
    }
}

// Run once per language by the tests' CMake, with LANG and LC_ALL set as a
// user's session sets them: ZERANT_TEST_LANGUAGE names the language expected.
TEST(WindowsLanguage, TheUsersInterfaceLanguagePicksTheCatalogue) {
    const char* expected = std::getenv("ZERANT_TEST_LANGUAGE");
    if (!expected)
        GTEST_SKIP() << "run by its CMake entries, one per language";
    const std::unique_ptr<Catalogue> catalogue = OpenUserCatalogue("zerant");
    const std::string language = expected;
    if (language == "en") {
        EXPECT_EQ(catalogue, nullptr);
        return;
    }
    ASSERT_NE(catalogue, nullptr) << "interface language " << GetUserDefaultUILanguage();
    EXPECT_EQ(catalogue->Find("Device does not answer"),
              language == "de" ? "Gerät antwortet nicht" : "L'appareil ne répond pas");
}

TEST(WindowsLanguage, ABoxShowsItsTextInTheLanguage) {
    struct Case {
        const char* catalogue;
        const char* text;  // in the system's code page, as the box holds it
        const char* ok;
    };
    const Case cases[] = {
        {"MO_DE", "Ger\xe4t antwortet nicht", "OK"},
        {"MO_FR", "L'appareil ne r\xe9pond pas", "OK"},
    };
    ASSERT_EQ(GetACP(), 1252u) << "the expected texts are in code page 1252";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.catalogue);
        Win32Host host(TextsOf(c.catalogue));
        std::string seen;
        // The box runs its own loop on this thread; another one reads it.
        const DWORD self = GetCurrentThreadId();
        std::thread reader([&] {
            for (int i = 0; i < 200 && seen.empty(); ++i) {
                Sleep(25);
                EnumThreadWindows(self, ReadAndCloseBox, reinterpret_cast<LPARAM>(&seen));
            }
        });
        BoxRequest box;
        box.caption = "Zerant";
        box.text = "Device does not answer";
        EXPECT_EQ(host.ShowBox(box), IDOK);
        reader.join();
        EXPECT_EQ(seen, c.text);
    }
}
