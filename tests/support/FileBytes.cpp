/*
 * Moves whole files in and out of strings in binary mode, so that line ends and zero bytes pass
 * unchanged.
 */
#include "support/FileBytes.h"

#include <fstream>
#include <iterator>

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
    // A missing path or a directory ends here, before a stream is tried on it.
    if (!std::filesystem::is_regular_file(path))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}
