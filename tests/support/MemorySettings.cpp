/*
 * Serves settings from two maps, one of numbers and one of texts. OpenSection either reports the
 * configured error or hands out a key, and the key answers queries from maps of its own without
 * going back to the store.
 */
#include "support/MemorySettings.h"

#include <memory>
#include <optional>

namespace {

// A copy of the values as they were when the section was opened.
class MemoryKey : public SettingsKey {
public:
    // The call in OpenSection makes the copies, which are then moved in; changing the store later
    // leaves an open key as it was.
    MemoryKey(std::map<std::string, std::uint32_t> values, std::map<std::string, std::string> texts)
        : m_values(std::move(values)), m_texts(std::move(texts)) {}
    std::optional<std::uint32_t> QueryDword(const std::string& name) const override {
        const auto it = m_values.find(name);
        if (it == m_values.end())
            return std::nullopt;
        return it->second;
    }
    // The two maps are separate: a name held only as a number gives nullopt here.
    std::optional<std::string> QueryString(const std::string& name) const override {
        const auto it = m_texts.find(name);
        if (it == m_texts.end())
            return std::nullopt;
        return it->second;
    }

private:
    std::map<std::string, std::uint32_t> m_values;
    std::map<std::string, std::string> m_texts;
};

}  // namespace

SettingsOpen MemorySettings::OpenSection(const SettingsPath&) {
    SettingsOpen open;
    if (openError != 0) {
        open.error = openError;
        return open;
    }
    open.key = std::make_unique<MemoryKey>(values, texts);
    return open;
}
