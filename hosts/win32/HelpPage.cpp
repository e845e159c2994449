#include "win32/HelpPage.h"

#include <cstdio>

// Last, after every header of ours (see the header).
#include "system/win32/WinApi.h"
// clang-format off
#include <shellapi.h>  // ShellExecuteA, which WIN32_LEAN_AND_MEAN leaves out
// clang-format on

namespace {

std::string Utf8FromAnsi(const std::string& text) {
    if (text.empty())
        return {};
    const int n =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    const int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(m > 0 ? m : 0), '\0');
    if (m > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), m,
                            nullptr, nullptr);
    return utf8;
}

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/' || c == ':';
}

}  // namespace

std::string HelpPagePath(const std::string& helpPath) {
    const std::size_t sep = helpPath.find_last_of("\\/:");
    const std::size_t dot = helpPath.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (sep == std::string::npos || dot > sep);
    return (hasExtension ? helpPath.substr(0, dot) : helpPath) + ".html";
}

std::string HelpPageUrl(const std::string& pagePath, const std::string& anchor) {
    std::string url = "file:///";
    for (const unsigned char c : Utf8FromAnsi(pagePath)) {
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
    if (!anchor.empty())
        url += "#" + anchor;
    return url;
}

bool OpenHelpPage(std::uintptr_t ownerWindow, const std::string& helpPath,
                  const std::string& anchor) {
    const std::string page = HelpPagePath(helpPath);
    const DWORD attributes = GetFileAttributesA(page.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    const std::string url = HelpPageUrl(page, anchor);
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteA(
        reinterpret_cast<HWND>(ownerWindow), "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}
