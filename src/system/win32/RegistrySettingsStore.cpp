#include "system/win32/RegistrySettingsStore.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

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

class RegistryKey : public SettingsKey {
public:
    explicit RegistryKey(Key key) : m_key(std::move(key)) {}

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

    // A REG_SZ, up to its first NUL. A REG_EXPAND_SZ is refused rather than
    // taken with its %NAME% references unexpanded or expanded from the
    // environment: the values read here are names and addresses. A text
    // longer than kMaxText bytes, or a value of any other type, counts as
    // unreadable.
    std::optional<std::string> QueryString(const std::string& name) const override {
        constexpr DWORD kMaxText = 1024;
        char data[kMaxText + 1] = {};
        DWORD size = kMaxText;
        DWORD type = 0;
        if (RegQueryValueExA(m_key.Get(), name.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS)
            return std::nullopt;  // missing, or too long
        if (type != REG_SZ || size > kMaxText)
            return std::nullopt;
        return std::string(data, strnlen(data, size));
    }

private:
    Key m_key;
};

// A key name the registry takes as one key: not empty, no "\" (which would
// reach another key) and no NUL.
bool IsKeyName(const std::string& name) {
    return !name.empty() && name.find('\\') == std::string::npos &&
           name.find('\0') == std::string::npos;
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

SettingsOpen Success(Key key) {
    SettingsOpen open;
    open.key = std::make_unique<RegistryKey>(std::move(key));
    return open;
}

}  // namespace

SettingsOpen RegistrySettingsStore::OpenSection(const SettingsPath& path) {
    if (!IsPath(path))
        return Failure(ERROR_INVALID_NAME);
    const std::string full = m_root + "\\" + path.company + "\\" + path.app + "\\" + path.section;
    Key key;
    const LONG error =
        RegOpenKeyExA(HKEY_CURRENT_USER, full.c_str(), 0, KEY_QUERY_VALUE, key.Out());
    if (error != ERROR_SUCCESS)
        return Failure(error);
    return Success(std::move(key));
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
    return Success(std::move(section));
}

std::string RegistrySettingsStore::ErrorText(int error) const {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message;
    if (length > 0 && text)
        message.assign(text, length);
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
