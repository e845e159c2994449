#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "system/SettingsStore.h"

// Settings held in memory, for tests, fuzz targets and benchmarks that need an
// application but no files: every section opens and holds the same values
// (none by default: the defaults, Debug off). With openError set, every open
// fails with that error number instead.
class MemorySettings : public SettingsStore {
public:
    // A store whose every open fails with the error number.
    static MemorySettings FailingWith(int error) {
        MemorySettings failing;
        failing.openError = error;
        return failing;
    }

    std::map<std::string, std::uint32_t> values;
    std::map<std::string, std::string> texts;
    int openError = 0;

    SettingsOpen OpenSection(const SettingsPath& path) override;
    SettingsOpen CreateSection(const SettingsPath& path) override { return OpenSection(path); }
    std::string ErrorText(int error) const override { return "error " + std::to_string(error); }
};
