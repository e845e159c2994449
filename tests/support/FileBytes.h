#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The bytes of a regular file, or nullopt when there is none to read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// Writes the bytes, creating the parent directories.
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
