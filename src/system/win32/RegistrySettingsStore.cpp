#include "system/win32/RegistrySettingsStore.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "system/win32/WideText.h"

// Last, after every header of ours (see the header).
#include "system/win32/WinApi.h"

namespace {

// An open key, closed when it goes.
class Key {
public:
    Key() = default;
    explicit Key(HKEY key) : m_key(key) {}
    ~Key() { Reset(); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    Key(Key&& other) noexcept : m_key(other.m_key) { other.m_key = nullptr; }
    Key& operator=(Key&& other) noexcept {
        if (this != &other) {
            Reset();
            m_key = other.m_key;
            other.m_key = nullptr;
        }
        return *this;
    }
    HKEY Get() const { return m_key; }
    HKEY* Out() {
        Reset();
        return &m_key;
    }

private:
    void Reset() {
        if (m_key)
            RegCloseKey(m_key);
        m_key = nullptr;
    }
    HKEY m_key = nullptr;
};

// The registry's name of a value type, as regedit and reg.exe show it.
std::string TypeName(DWORD type) {
    switch (type) {
        case REG_NONE:
            return "REG_NONE";
        case REG_SZ:
            return "REG_SZ";
        case REG_EXPAND_SZ:
            return "REG_EXPAND_SZ";
        case REG_BINARY:
            return "REG_BINARY";
        case REG_DWORD:
            return "REG_DWORD";
        case REG_DWORD_BIG_ENDIAN:
            return "REG_DWORD_BIG_ENDIAN";
        case REG_LINK:
            return "REG_LINK";
        case REG_MULTI_SZ:
            return "REG_MULTI_SZ";
        case REG_QWORD:
            return "REG_QWORD";
        default:
            return "type " + std::to_string(type);
    }
}

class RegistryKey : public SettingsKey {
public:
    RegistryKey(Key key, std::string path) : m_key(std::move(key)), m_path(std::move(path)) {}

    // Through the ANSI query, as the program always read its numbers: a
    // REG_SZ "300" is four bytes there and reads as a number.
    std::optional<std::uint32_t> QueryDword(const std::string& name) const override {
        BYTE data[4] = {};
        DWORD size = sizeof data;
        DWORD type = 0;
        if (RegQueryValueExA(m_key.Get(), name.c_str(), nullptr, &type, data, &size) !=
            ERROR_SUCCESS)
            return std::nullopt;  // missing, or longer than four bytes
        // Fewer than four bytes would leave part of the number unread.
        if (size != sizeof data)
            return std::nullopt;
        return static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
               static_cast<std::uint32_t>(data[2]) << 16 |
               static_cast<std::uint32_t>(data[3]) << 24;
    }

    // A REG_SZ, up to its first NUL, read as Unicode and given as UTF-8, so
    // that a name such as "Ethernet ü 2" reads as typed whatever the
    // system's code page. A REG_EXPAND_SZ is refused rather than taken with
    // its %NAME% references unexpanded or expanded from the environment: the
    // values read here are names and addresses. A text longer than
    // kMaxSettingsTextBytes, or a value of any other type, counts as unreadable.
    std::optional<std::string> QueryString(const std::string& name) const override {
        // No UTF-8 text of the most bytes takes more UTF-16 units than bytes.
        constexpr DWORD kUnits = kMaxSettingsTextBytes + 1;
        wchar_t data[kUnits + 1] = {};
        DWORD size = kUnits * sizeof(wchar_t);
        DWORD type = 0;
        if (RegQueryValueExW(m_key.Get(), WideFromUtf8(name).c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS)
            return std::nullopt;  // missing, or too long
        if (type != REG_SZ)
            return std::nullopt;
        const std::size_t units = size / sizeof(wchar_t);
        std::string text = Utf8FromWide(std::wstring_view(data, wcsnlen(data, units)));
        if (text.size() > kMaxSettingsTextBytes)
            return std::nullopt;
        return text;
    }

    // "HKEY_CURRENT_USER\...\1.01.013 value UDP_PORT: REG_SZ of 10 bytes", or
    // "...: REG_DWORD 70000" for a number.
    std::string Locate(const std::string& name) const override {
        DWORD type = 0;
        DWORD size = 0;
        const std::wstring wide = WideFromUtf8(name);
        if (RegQueryValueExW(m_key.Get(), wide.c_str(), nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS)
            return {};
        std::string where =
            "HKEY_CURRENT_USER\\" + m_path + " value " + name + ": " + TypeName(type);
        if (type == REG_DWORD && size == 4) {
            if (const std::optional<std::uint32_t> number = QueryDword(name))
                return where + " " + std::to_string(*number);
        }
        return where + " of " + std::to_string(size) + (size == 1 ? " byte" : " bytes");
    }

private:
    Key m_key;
    std::string m_path;  // below HKEY_CURRENT_USER
};

// A key name the registry takes as one key: not empty, no "\" (which would
// reach another key) and no NUL.
bool IsKeyName(const std::string& name) {
    return !name.empty() && name.find('\\') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The section's key below HKEY_CURRENT_USER.
std::string SectionKey(const std::string& root, const SettingsPath& path) {
    return root + "\\" + path.company + "\\" + path.app + "\\" + path.section;
}

bool IsPath(const SettingsPath& path) {
    return IsKeyName(path.company) && IsKeyName(path.app) && IsKeyName(path.section);
}

LONG CreateUnder(HKEY parent, const std::string& name, Key& out) {
    return RegCreateKeyExA(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_READ | KEY_WRITE, nullptr, out.Out(), nullptr);
}

SettingsOpen Failure(LONG error) {
    SettingsOpen open;
    open.error = static_cast<int>(error);
    return open;
}

SettingsOpen Success(Key key, std::string path) {
    SettingsOpen open;
    open.key = std::make_unique<RegistryKey>(std::move(key), std::move(path));
    return open;
}

}  // namespace

SettingsOpen RegistrySettingsStore::OpenSection(const SettingsPath& path) {
    if (!IsPath(path))
        return Failure(ERROR_INVALID_NAME);
    const std::string full = SectionKey(m_root, path);
    Key key;
    const LONG error =
        RegOpenKeyExA(HKEY_CURRENT_USER, full.c_str(), 0, KEY_QUERY_VALUE, key.Out());
    if (error != ERROR_SUCCESS)
        return Failure(error);
    return Success(std::move(key), full);
}

SettingsOpen RegistrySettingsStore::CreateSection(const SettingsPath& path) {
    if (!IsPath(path))
        return Failure(ERROR_INVALID_NAME);
    Key root;
    LONG error =
        RegOpenKeyExA(HKEY_CURRENT_USER, m_root.c_str(), 0, KEY_READ | KEY_WRITE, root.Out());
    if (error != ERROR_SUCCESS)
        return Failure(error);
    Key company;
    if ((error = CreateUnder(root.Get(), path.company, company)) != ERROR_SUCCESS)
        return Failure(error);
    Key app;
    if ((error = CreateUnder(company.Get(), path.app, app)) != ERROR_SUCCESS)
        return Failure(error);
    Key section;
    if ((error = CreateUnder(app.Get(), path.section, section)) != ERROR_SUCCESS)
        return Failure(error);
    return Success(std::move(section), SectionKey(m_root, path));
}

std::string RegistrySettingsStore::ErrorText(int error) const {
    // In Unicode, given as UTF-8 as every text of the program is.
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message;
    if (length > 0 && text)
        message = Utf8FromWide(std::wstring_view(text, length));
    if (text)
        LocalFree(text);
    // The system's messages end with a line break, which a box does not need.
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    if (message.empty()) {
        char fallback[48];
        std::snprintf(fallback, sizeof fallback, "Unknown error %d", error);
        message = fallback;
    }
    return message;
}
