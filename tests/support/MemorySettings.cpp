#include "support/MemorySettings.h"

#include <memory>
#include <optional>

namespace {

// A copy of the values as they were when the section was opened.
class MemoryKey : public SettingsKey {
public:
    explicit MemoryKey(std::map<std::string, std::uint32_t> values) : m_values(std::move(values)) {}
    std::optional<std::uint32_t> QueryDword(const std::string& name) const override {
        const auto it = m_values.find(name);
        if (it == m_values.end())
            return std::nullopt;
        return it->second;
    }

private:
    std::map<std::string, std::uint32_t> m_values;
};

}  // namespace

SettingsOpen MemorySettings::OpenSection(const SettingsPath&) {
    SettingsOpen open;
    if (openError != 0) {
        open.error = openError;
        return open;
    }
    open.key = std::make_unique<MemoryKey>(values);
    return open;
}
