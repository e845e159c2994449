/*
 * Finds the HTML page belonging to a help path and opens it in the browser. OpenHelpPage checks
 * that the page exists; given an anchor, it first builds a file URL, fits it into the command
 * registered for ".html" files and starts that command itself. If any step of this yields nothing,
 * the shell opens the plain file instead. Paths are in the system's code page and are widened for
 * the Windows calls, while anchors are taken as UTF-8 already.
 */
#include "win32/HelpPage.h"

#include <cstdio>

#include "system/AsciiCase.h"
#include "system/win32/WideText.h"

// Last, after every header of ours (see the header).
#include "system/win32/WinApi.h"
// clang-format off
#include <objbase.h>   // CoInitializeEx, for handlers the shell starts through COM
#include <shellapi.h>  // ShellExecuteW, which WIN32_LEAN_AND_MEAN leaves out
#include <shlwapi.h>   // AssocQueryStringW
// clang-format on

namespace {

// The help path comes from the system's ANSI functions.
std::wstring WideFromAnsi(const std::string& text) {
    if (text.empty())
        return {};
    const int n =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

// Slash and colon pass as they are, so that drive letters and folder separators survive in the
// URL.
bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/' || c == ':';
}

// Appends UTF-8 text percent-encoded, with backslashes as slashes.
void AppendEncoded(std::string& url, const std::string& utf8) {
    // The bytes must be unsigned: a negative char would print as eight hex digits instead of two.
    // A space becomes %20, and an e with an acute accent, two bytes in UTF-8, becomes %C3%A9.
    for (const unsigned char c : utf8) {
        if (c == '\\') {
            url += '/';
        } else if (Unreserved(c)) {
            url += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            url += escaped;
        }
    }
}

// The command registered to open ".html" files, empty when there is none.
std::wstring HtmlOpenCommand() {
    DWORD size = 0;
    // Asked without a buffer, the function answers S_FALSE and stores the needed size; any other
    // answer means there is no command to fetch.
    if (AssocQueryStringW(ASSOCF_NOTRUNCATE, ASSOCSTR_COMMAND, L".html", L"open", nullptr, &size) !=
            S_FALSE ||
        size == 0)
        return {};
    std::wstring command(size, L'\0');
    if (AssocQueryStringW(ASSOCF_NOTRUNCATE, ASSOCSTR_COMMAND, L".html", L"open", command.data(),
                          &size) != S_OK)
        return {};
    command.resize(size > 0 ? size - 1 : 0);  // the count holds the terminating zero
    // A command stored as expandable text may name %ProgramFiles% and the like.
    const DWORD expandedSize = ExpandEnvironmentStringsW(command.c_str(), nullptr, 0);
    if (expandedSize == 0)
        return command;
    std::wstring expanded(expandedSize, L'\0');
    const DWORD written = ExpandEnvironmentStringsW(command.c_str(), expanded.data(), expandedSize);
    // A count above the buffer size means that the text grew between the two calls; the unexpanded
    // command is returned then.
    if (written == 0 || written > expandedSize)
        return command;
    expanded.resize(written - 1);
    return expanded;
}

// Taken by value because CreateProcessW may write into the command line it is given.
bool StartCommandLine(std::wstring commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    // Closing the handles does not end the program; it only gives up this process's hold on it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// The page at an anchor through the program registered for web pages.
bool OpenAtAnchor(const std::string& page, const std::string& anchor) {
    const std::wstring command = HtmlOpenCommand();
    if (command.empty() || StartsWineBrowser(command))
        return false;
    return StartCommandLine(BrowserCommandLine(command, WideFromUtf8(HelpPageUrl(page, anchor))));
}

}  // namespace

// A dot counts as an extension only after the last separator: in "C:\v1.2\Zerant" the dot is at 5
// and the separator at 7, so nothing is cut and the result is "C:\v1.2\Zerant.html".
std::string HelpPagePath(const std::string& helpPath) {
    const std::size_t sep = helpPath.find_last_of("\\/:");
    const std::size_t dot = helpPath.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (sep == std::string::npos || dot > sep);
    return (hasExtension ? helpPath.substr(0, dot) : helpPath) + ".html";
}

std::string HelpPageUrl(const std::string& pagePath, const std::string& anchor) {
    std::string url = "file:///";
    AppendEncoded(url, Utf8FromWide(WideFromAnsi(pagePath)));
    if (!anchor.empty()) {
        url += '#';
        AppendEncoded(url, anchor);
    }
    return url;
}

std::wstring BrowserCommandLine(const std::wstring& command, const std::wstring& url) {
    std::wstring line;
    bool placed = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        // A percent sign in the last position has no placeholder after it and is copied as it is.
        if (command[i] != L'%' || i + 1 == command.size()) {
            line += command[i];
            continue;
        }
        // Stepping over the placeholder here keeps %%1 from being read twice: it yields a literal
        // %1, not the address.
        const wchar_t placeholder = command[++i];
        if (placeholder == L'1' || placeholder == L'L' || placeholder == L'l') {
            line += url;
            placed = true;
        } else if (placeholder == L'%') {
            line += L'%';
        }
    }
    if (!placed)
        line += L" \"" + url + L"\"";
    return line;
}

bool StartsWineBrowser(const std::wstring& command) {
    std::size_t begin = command.find_first_not_of(L' ');
    if (begin == std::wstring::npos)
        return false;
    std::size_t end;
    // A quoted program ends at the next quote, so spaces inside its path do not cut it short.
    if (command[begin] == L'"') {
        ++begin;
        end = command.find(L'"', begin);
    } else {
        end = command.find(L' ', begin);
    }
    // Without a closing quote or space, end is npos and the rest of the command is taken.
    std::wstring program = command.substr(begin, end == std::wstring::npos ? end : end - begin);
    program = program.substr(program.find_last_of(L"\\/") + 1);  // npos + 1 is 0
    const std::string name = Utf8FromWide(program);
    return EqualIgnoringAsciiCase(name, "winebrowser.exe") ||
           EqualIgnoringAsciiCase(name, "winebrowser");
}

bool OpenHelpPage(std::uintptr_t ownerWindow, const std::string& helpPath,
                  const std::string& anchor) {
    const std::string page = HelpPagePath(helpPath);
    const std::wstring widePage = WideFromAnsi(page);
    const DWORD attributes = GetFileAttributesW(widePage.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // Handlers that the shell reaches through COM want it on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // Success here means only that the program was started, and it skips the shell call below.
    bool opened = !anchor.empty() && OpenAtAnchor(page, anchor);
    if (!opened) {
        const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(reinterpret_cast<HWND>(ownerWindow), L"open", widePage.c_str(), nullptr,
                          nullptr, SW_SHOWNORMAL));
        opened = result > 32;  // a value of 32 or less is an error code
    }
    // Only a successful initialisation may be undone, and that includes S_FALSE for a thread
    // already initialised. A failed one does not stop the page from being opened.
    if (SUCCEEDED(com))
        CoUninitialize();
    return opened;
}
