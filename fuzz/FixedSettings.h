#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/SettingsStore.h"

// A settings store in memory whose every section opens and holds the same
// values, for fuzz targets that need an application but no files.
class FixedSettings : public SettingsStore {
public:
    std::map<std::string, std::uint32_t> values;

    SettingsOpen OpenSection(const SettingsPath&) override {
        SettingsOpen open;
        open.key = std::make_unique<Key>(values);
        return open;
    }
    SettingsOpen CreateSection(const SettingsPath& path) override { return OpenSection(path); }
    std::string ErrorText(int error) const override { return "error " + std::to_string(error); }

private:
    class Key : public SettingsKey {
    public:
        explicit Key(std::map<std::string, std::uint32_t> values) : m_values(std::move(values)) {}
        std::optional<std::uint32_t> QueryDword(const std::string& name) const override {
            const auto it = m_values.find(name);
            if (it == m_values.end())
                return std::nullopt;
            return it->second;
        }

    private:
        std::map<std::string, std::uint32_t> m_values;
    };
};
