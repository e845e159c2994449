#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The settings file's text format, read without any file I/O: the bytes of a
// file are fed in chunks of any size, and the scanner finds a section and the
// first value of a name in it (see posix/FileSettingsStore.h for the rules).
// The POSIX store feeds it what it reads; the settings fuzzer feeds it
// directly.

// A NAME=VALUE line of the section, the first of its name.
struct SettingsFileValue {
    std::string name;
    std::string value;
    std::size_t line = 0;  // its line number, from 1
    std::string lineText;  // the line, trimmed
};

// What one pass over a settings file found.
struct SettingsFileScan {
    bool text = true;                       // false when the file holds a NUL byte
    bool found = false;                     // the section is present
    std::optional<std::string> value;       // first value of the name in it
    std::size_t valueLine = 0;              // the line number of that value, from 1
    std::string valueLineText;              // that line, trimmed
    std::vector<SettingsFileValue> values;  // the section's first values, in file order
    bool allValues = true;                  // values holds every name of the section
    std::uint64_t size = 0;                 // bytes fed
    // The text after a byte-order mark is empty or ends in LF.
    bool endsWithNewline = true;
};

class SettingsFileScanner {
public:
    // Lines longer than this many bytes are skipped.
    static constexpr std::size_t kMaxLine = 4096;
    // How many names of the section one pass remembers; a section holding
    // more is read again for a name it did not remember.
    static constexpr std::size_t kRememberedNames = 16;

    // Looks for the section and, when name is not empty, its value of that
    // name. Section and value names match ignoring ASCII letter case.
    SettingsFileScanner(std::string_view section, std::string_view name);

    // The next bytes of the file. False once a NUL byte showed that the file
    // is no text: the scan is then over and further bytes are not looked at.
    bool Feed(std::string_view bytes);
    // The scan after the last bytes (a last line without LF counts).
    SettingsFileScan Finish();

private:
    void Line(std::string_view line);
    void Remember(std::string_view name, std::string_view line, std::size_t eq);

    std::string m_section;
    std::string m_name;
    SettingsFileScan m_result;
    bool m_inSection = false;
    std::string m_line;
    std::size_t m_number = 1;
    bool m_overlong = false;
    std::uint64_t m_textStart = 0;
};

// A decimal or 0x hexadecimal number that fits in 32 bits, and nothing else
// (no sign, no blanks, no trailing text).
std::optional<std::uint32_t> ParseSettingsDword(std::string_view text);
