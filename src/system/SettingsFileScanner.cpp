/*
 * Builds lines from byte chunks and applies each as it completes, so a line may span chunks. Feed
 * cuts at LF, Line trims, recognises headers and splits entries, and Remember collects the
 * section's names. Feed must get the bytes in file order; Finish comes once, last, because it
 * moves the result out. ParseSettingsDword stands apart and turns a value's text into a number.
 */
#include "system/SettingsFileScanner.h"

#include <charconv>
#include <system_error>
#include <utility>

#include "system/AsciiCase.h"

namespace {

constexpr std::string_view kBlanks = " \t";
// Editors on both platforms may begin a UTF-8 file with it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
    const std::size_t first = s.find_first_not_of(kBlanks);
    // Without this, substr would throw on a text of blanks only.
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

}  // namespace

SettingsFileScanner::SettingsFileScanner(std::string_view section, std::string_view name)
    : m_section(section), m_name(name) {}

bool SettingsFileScanner::Feed(std::string_view bytes) {
    if (!m_result.text)
        return false;
    if (bytes.empty())
        return true;
    const std::uint64_t chunkStart = m_result.size;
    m_result.size += bytes.size();
    m_result.endsWithNewline = bytes.back() == '\n';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\0') {
            m_result.text = false;
            return false;
        }
        if (c == '\n') {
            if (!m_overlong)
                Line(m_line);
            m_line.clear();
            m_overlong = false;
            ++m_number;
        } else if (!m_overlong) {
            if (m_line.size() < kMaxLine) {
                m_line.push_back(c);
                // The first line begins at offset 0, so it holds the whole
                // mark when the file begins with one.
                if (chunkStart + i == 2 && m_line == kByteOrderMark) {
                    // Dropping the mark lets a header on the first line begin with '['.
                    m_line.clear();
                    m_textStart = 3;
                }
            } else {
                // A line of 4096 bytes is kept; one more byte discards it whole, up to the next
                // LF.
                m_overlong = true;
                m_line.clear();
            }
        }
    }
    return true;
}

SettingsFileScan SettingsFileScanner::Finish() {
    if (m_result.text) {
        if (!m_overlong && !m_line.empty())
            Line(m_line);
        // An empty file (0 == 0) or a lone mark (3 == 3) counts as ended, so a header appended to
        // it needs no LF first.
        if (m_result.size == m_textStart)
            m_result.endsWithNewline = true;
    }
    m_line.clear();
    return std::move(m_result);
}

// Applies one line (without its LF).
void SettingsFileScanner::Line(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    line = Trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '#')
        return;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        // Only the first section of the name counts.
        m_inSection =
            !m_result.found && EqualIgnoringAsciiCase(line.substr(1, line.size() - 2), m_section);
        // Set after the test above, so a repeated header finds it true and its entries are
        // skipped.
        if (m_inSection)
            m_result.found = true;
        return;
    }
    if (!m_inSection)
        return;
    // The first '=' splits: A=b=c gives the name A and the value b=c.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return;
    const std::string_view name = Trim(line.substr(0, eq));
    Remember(name, line, eq);
    if (m_name.empty() || m_result.value || !EqualIgnoringAsciiCase(name, m_name))
        return;
    m_result.value = std::string(Trim(line.substr(eq + 1)));
    m_result.valueLine = m_number;
    m_result.valueLineText = std::string(line);
}

void SettingsFileScanner::Remember(std::string_view name, std::string_view line, std::size_t eq) {
    if (name.empty() || !m_result.allValues)
        return;
    for (const SettingsFileValue& known : m_result.values) {
        if (EqualIgnoringAsciiCase(known.name, name))
            return;
    }
    // Repeated names returned above, so only a 17th distinct name clears allValues.
    if (m_result.values.size() == kRememberedNames) {
        m_result.allValues = false;
        return;
    }
    m_result.values.push_back(
        {std::string(name), std::string(Trim(line.substr(eq + 1))), m_number, std::string(line)});
}

std::optional<std::uint32_t> ParseSettingsDword(std::string_view text) {
    int base = 10;
    // 0x1F becomes 1F in base 16, which is 31; a bare 0x stays decimal and fails at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // For an unsigned type from_chars takes no sign and no blanks, so a
    // whole-text match leaves only digits of the base.
    if (text.empty())
        return std::nullopt;
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    // 4294967296 fails through ec, 12a through ptr, which stops at the a.
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}
