#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The per-user hierarchical settings store, with the semantics of the
// registry below HKEY_CURRENT_USER\Software: a company key, an application
// key and a section key holding named 32-bit values and texts. The program reads values
// and never writes one; at start-up it creates missing keys, nothing else.

// The longest text value a reading takes, in bytes of UTF-8; a longer one
// counts as unreadable.
inline constexpr std::size_t kMaxSettingsTextBytes = 1024;

struct SettingsPath {
    std::string company;  // "Velmora Systems"
    std::string app;      // the application title, or "Zerant"
    std::string section;  // "1.01.013"
};

// An open section key.
class SettingsKey {
public:
    virtual ~SettingsKey() = default;
    // The value read as a 32-bit number; nullopt when it is missing or cannot
    // be read as one (the case of a string value).
    virtual std::optional<std::uint32_t> QueryDword(const std::string& name) const = 0;
    // The value read as text (a REG_SZ in the registry); nullopt when it is
    // missing or is no text. A store that holds no texts reads none.
    virtual std::optional<std::string> QueryString(const std::string& name) const {
        (void)name;
        return std::nullopt;
    }
    // Where the value is and how it is written, for a note on a value that a
    // reading refuses (the file store: "<file> line 3: UDP_PORT=70000"; the
    // registry: its key, name and type); empty when the value is missing or
    // the store cannot say. A value that Locate finds and a query cannot
    // read is there but unreadable.
    virtual std::string Locate(const std::string& /*name*/) const { return {}; }
};

struct SettingsOpen {
    std::unique_ptr<SettingsKey> key;  // null on failure
    int error = 0;                     // the system's error number on failure
};

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // Opens the section for reading values only; never creates anything.
    virtual SettingsOpen OpenSection(const SettingsPath& path) = 0;
    // Opens the section, creating each missing key on the way (the company
    // and application keys and the section), and nothing else.
    virtual SettingsOpen CreateSection(const SettingsPath& path) = 0;
    // The system's message for an error number of this store.
    virtual std::string ErrorText(int error) const = 0;
};
