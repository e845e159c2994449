#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

// Small file helpers of the settings tests.
namespace settings_files {

// The bytes of a regular file, or nullopt when there is none to read.
inline std::optional<std::string> Read(const std::filesystem::path& path) {
    if (!std::filesystem::is_regular_file(path))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the bytes, creating the parent directories.
inline void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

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
