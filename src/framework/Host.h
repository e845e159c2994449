#pragma once

// Platform headers stay out of this folder's headers. windows.h and winsock.h
// define macros named like identifiers of ours (IDOK, IDCANCEL, IDYES, IDNO,
// HELP_CONTEXT, HELP_QUIT, HELP_FINDER, FD_READ, MessageBox, LoadString,
// SetDlgItemText, GetDlgItemText, WinHelp, ...). They are included only by
// Windows-only .cpp files, through system/win32/WinApi.h and after every
// header of ours, so our declarations are read before the macros exist.

#include <cstdint>
#include <functional>
#include <string>

#include "framework/DialogTemplate.h"

// The seam between the core and a window system. A host realises dialog
// templates as windows, runs modal loops and boxes, ticks timers and watches
// sockets. Everything runs on one thread; every modal run and every box keeps
// delivering timer ticks and socket notifications while it is open.

using WindowHandle = int;  // 0: no window
constexpr WindowHandle kNoWindow = 0;

// A socket handle: a file descriptor on POSIX, a SOCKET (as wide as a
// pointer) on Windows. kNoSocket stands for both invalid values.
using SocketHandle = std::intptr_t;
constexpr SocketHandle kNoSocket = -1;

// Results of a box, with the platform's values.
enum BoxResult { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

enum class BoxButtons { Ok, YesNo };
enum class BoxIcon { None, Warning, Information };

struct BoxRequest {
    WindowHandle owner = kNoWindow;  // kNoWindow: ownerless
    std::string caption;
    std::string text;
    BoxButtons buttons = BoxButtons::Ok;
    BoxIcon icon = BoxIcon::None;
    int defaultButton = IDOK;
};

// Help commands, with the platform's values.
enum HelpCommand : unsigned { HELP_CONTEXT = 1, HELP_QUIT = 2, HELP_FINDER = 11 };

// What a realised window reports back to the dialog that owns it.
class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    // A push button or radio button was clicked, or a menu command chosen.
    // Enter gives the default button's id (or the focused push button's),
    // Esc and the close box give 2 (the Cancel path).
    virtual void OnHostCommand(int id) = 0;
    // A system-menu item that the dialog appended was chosen.
    virtual void OnHostSysCommand(unsigned id) = 0;
    virtual void OnHostTimer(unsigned id) = 0;
    // F1 without Shift, Ctrl or Alt.
    virtual void OnHostHelp() = 0;
};

class Host {
public:
    virtual ~Host() = default;

    // Windows. A created window is hidden until RunModal shows it centred
    // (over its owner, or on the screen's work area without one).
    virtual WindowHandle CreateDialogWindow(const DialogTemplate& tpl, WindowHandle owner,
                                            WindowEvents& events) = 0;
    virtual void DestroyWindow(WindowHandle w) = 0;
    // The active window, kNoWindow when there is none.
    virtual WindowHandle ActiveWindow() const = 0;
    // Shows the window and runs a nested loop until EndModal; gives its code.
    virtual int RunModal(WindowHandle w) = 0;
    virtual void EndModal(WindowHandle w, int code) = 0;

    // Controls, addressed by id.
    virtual void SetText(WindowHandle w, int id, const std::string& text) = 0;
    virtual std::string GetText(WindowHandle w, int id) const = 0;
    virtual void Enable(WindowHandle w, int id, bool enable) = 0;
    virtual bool IsEnabled(WindowHandle w, int id) const = 0;
    virtual void SetCheck(WindowHandle w, int id, bool checked) = 0;
    virtual bool IsChecked(WindowHandle w, int id) const = 0;
    // From now on the entry accepts at most maxChars characters, typed or pasted.
    virtual void SetLimit(WindowHandle w, int id, int maxChars) = 0;
    // Gives the entry the focus and selects its whole text.
    virtual void FocusAndSelectAll(WindowHandle w, int id) = 0;

    // Window decorations.
    // False where the window manager owns the system menu.
    virtual bool HasSystemMenu(WindowHandle w) const = 0;
    // Appends an item (an empty text appends a separator). The dialog gives
    // ids that are multiples of 16 below the system's own commands; choosing
    // the item reports its id through OnHostSysCommand.
    virtual void AppendSystemMenu(WindowHandle w, unsigned id, const std::string& text) = 0;
    // Sets the window's big or small icon to the icon with that id in the
    // window's template (DialogTemplate::FindIcon); an unknown id changes nothing.
    virtual void SetIcon(WindowHandle w, int iconId, bool big) = 0;

    // A modal box; gives the button chosen.
    virtual int ShowBox(const BoxRequest& box) = 0;

    // A periodic timer of the window; it ends with the window.
    virtual void StartTimer(WindowHandle w, unsigned id, unsigned periodMs) = 0;

    // Socket watching: onReadable runs on this thread while the handle is
    // readable and the watch is enabled.
    virtual void WatchReadable(SocketHandle s, std::function<void()> onReadable) = 0;
    virtual void EnableWatch(SocketHandle s, bool enable) = 0;
    virtual void Unwatch(SocketHandle s) = 0;

    // Help: false when the request cannot be carried out. A HELP_CONTEXT
    // request's data is the HelpContext() of a dialog whose window is open;
    // its template's helpAnchor names the topic.
    virtual bool Help(WindowHandle w, const std::string& helpPath, unsigned command,
                      unsigned data) = 0;
};
