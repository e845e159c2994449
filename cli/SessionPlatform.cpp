#include "SessionPlatform.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/FileSettingsStore.h"

std::string ExecutableDirectory() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}

bool StdinIsTerminal() {
    return isatty(STDIN_FILENO) != 0;
}

void ReadStdinAsBytes() {}

std::string SocketErrorText(int error) {
    return std::strerror(error);
}

std::unique_ptr<SettingsStore> UserSettingsStore() {
    return std::make_unique<FileSettingsStore>(FileSettingsStore::ForCurrentUser());
}
