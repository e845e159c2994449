#include "SessionPlatform.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/win32/RegistrySettingsStore.h"

// Last, after every header of ours (see the header).
#include "platform/win32/WinApi.h"

std::string ExecutableDirectory() {
    char path[MAX_PATH + 1] = "";
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    std::string self(path, length);
    const std::size_t sep = self.find_last_of("\\/");
    return sep == std::string::npos ? std::string() : self.substr(0, sep);
}

bool StdinIsTerminal() {
    return _isatty(_fileno(stdin)) != 0;
}

void ReadStdinAsBytes() {
    _setmode(_fileno(stdin), _O_BINARY);
}

std::string SocketErrorText(int error) {
    // Windows Sockets numbers are system error numbers: the registry store
    // already turns those into the system's message in the user's language.
    return RegistrySettingsStore().ErrorText(error);
}

std::unique_ptr<SettingsStore> UserSettingsStore() {
    return std::make_unique<RegistrySettingsStore>();
}
