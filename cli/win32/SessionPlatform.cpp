#include "SessionPlatform.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "net/EndpointSettings.h"
#include "system/win32/RegistrySettingsStore.h"
#include "system/win32/WideText.h"

// Last, after every header of ours (see the header).
#include "system/win32/WinApi.h"

bool StdinIsTerminal() {
    return _isatty(_fileno(stdin)) != 0;
}

bool StderrIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

bool StderrTakesEscapes() {
    return true;
}

void StartThreadsWithoutStopSignals(const std::function<void()>& start) {
    start();
}

int OpenToRead(const std::string& path) {
    // Binary: a text-mode descriptor would drop CRs and end at a Ctrl+Z;
    // not inherited by a child.
    return _wopen(WideFromUtf8(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

void ReadStdinAsBytes() {
    _setmode(_fileno(stdin), _O_BINARY);
}

std::string SocketErrorText(int error) {
    // Windows Sockets numbers are system error numbers: the registry store
    // already turns those into the system's message in the user's language.
    std::string text = RegistrySettingsStore().ErrorText(error);
    if (text.rfind("Unknown error", 0) != 0)
        return text;
    // A system without texts for them (Wine has none): the usual ones named.
    static const struct {
        int error;
        const char* text;
    } kNamed[] = {
        {WSAENETUNREACH, "Network is unreachable"},
        {WSAEHOSTUNREACH, "No route to host"},
        {WSAENETDOWN, "Network is down"},
        {WSAEACCES, "Permission denied"},
        {WSAEADDRNOTAVAIL, "Cannot assign requested address"},
        {WSAEAFNOSUPPORT, "Address family not supported"},
        {WSAEINVAL, "Invalid argument"},
        {WSAEMSGSIZE, "Message too long"},
        {WSAENOBUFS, "No buffer space available"},
        {WSAEMFILE, "Too many open sockets"},
        {WSANOTINITIALISED, "Windows Sockets not initialised"},
    };
    for (const auto& named : kNamed) {
        if (named.error == error)
            return std::string(named.text) + " (Windows Sockets error " + std::to_string(error) +
                   ")";
    }
    return text;
}

std::unique_ptr<SettingsStore> UserSettingsStore() {
    return std::make_unique<RegistrySettingsStore>();
}

std::string UserSettingsLocation() {
    return std::string("HKEY_CURRENT_USER\\Software\\") + kSettingsCompany + "\\Zerant\\" +
           kSettingsSection;
}
