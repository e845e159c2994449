#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

// Small file helpers of the settings tests.
namespace settings_files {

// The permission bits of an entry, without following a symbolic link.
inline unsigned Mode(const std::filesystem::path& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Names each case of a parameter table by its label.
struct ByLabel {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& param) const {
        return param.param.label;
    }
};

}  // namespace settings_files
