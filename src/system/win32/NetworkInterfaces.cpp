#include "system/NetworkInterfaces.h"

#include <cstring>

#include "system/win32/RegistrySettingsStore.h"

// Last, after every header of ours (see the header).
#include "system/win32/WinApi.h"

// Windows Sockets 1.1 twin of ../posix/NetworkInterfaces.cpp. Windows Sockets 1.1
// lists no adapters: this machine's IPv4 addresses come from its own host
// name (gethostname, gethostbyname), each standing for the interface that
// holds it, and named by it, since adapter names are no handle here. The
// loopback address is always there. An interface is chosen by its address.

namespace {

constexpr const char* kLoopback = "127.0.0.1";

NetworkInterface ByAddress(const std::string& address) {
    NetworkInterface each;
    each.name = address;
    each.addresses.push_back(address);
    each.up = true;
    each.multicast = true;
    each.loopback = address.rfind("127.", 0) == 0;
    return each;
}

// A dotted IPv4 address written the one usual way ("10.0.0.5", not "10.5"
// or "010.0.0.5"), which is how the listing writes them.
bool IsDottedAddress(const std::string& text) {
    if (text.empty() || text.find('\0') != std::string::npos)
        return false;
    const unsigned long address = inet_addr(text.c_str());
    if (address == INADDR_NONE)
        return false;
    in_addr in{};
    in.s_addr = address;
    const char* back = inet_ntoa(in);
    return back && text == back;
}

// The system's message in the user's language, as UTF-8.
std::string SystemText(int error) {
    std::string out = RegistrySettingsStore().ErrorText(error);
    if (out.rfind("Unknown error", 0) == 0)
        out = "Windows Sockets error " + std::to_string(error);
    return out;
}

}  // namespace

std::vector<NetworkInterface> ListNetworkInterfaces() {
    std::vector<NetworkInterface> list;
    char host[256] = "";
    if (gethostname(host, sizeof host) == 0) {
        host[sizeof host - 1] = '\0';
        const hostent* entry = gethostbyname(host);
        if (entry && entry->h_addrtype == AF_INET && entry->h_length == 4 && entry->h_addr_list) {
            for (char** at = entry->h_addr_list; *at; ++at) {
                in_addr in{};
                std::memcpy(&in, *at, 4);
                const char* text = inet_ntoa(in);
                if (text && !InterfaceWithAddress(list, text))
                    list.push_back(ByAddress(text));
            }
        }
    }
    if (!InterfaceWithAddress(list, kLoopback))
        list.push_back(ByAddress(kLoopback));
    return list;
}

InterfaceChoice ChooseInterface(const std::vector<NetworkInterface>& interfaces,
                                const std::string& nameOrAddress) {
    InterfaceChoice choice;
    if (!IsDottedAddress(nameOrAddress)) {
        choice.error = "on Windows the interface is chosen by its address, and " + nameOrAddress +
                       " is no IPv4 address";
        choice.errorNumber = WSAEINVAL;
        return choice;
    }
    const NetworkInterface* found = InterfaceWithAddress(interfaces, nameOrAddress);
    if (!found) {
        choice.error = "no interface has the address " + nameOrAddress;
        choice.errorNumber = WSAEADDRNOTAVAIL;
        return choice;
    }
    choice.chosen = *found;
    choice.address = nameOrAddress;
    return choice;
}

int NoLookupInterfaceError() {
    return WSAENETUNREACH;
}

RouteProbe ProbeRoute(const std::string& destination, unsigned port) {
    RouteProbe probe;
    if (!IsDottedAddress(destination)) {
        probe.error = WSAEINVAL;
        probe.errorText = SystemText(WSAEINVAL);
        return probe;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(port & 0xFFFFu));
    to.sin_addr.s_addr = inet_addr(destination.c_str());
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET) {
        probe.error = WSAGetLastError();
        probe.errorText = SystemText(probe.error);
        return probe;
    }
    // Connecting a datagram socket only looks the route up; nothing is sent.
    sockaddr_in local{};
    int size = sizeof local;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&local), &size) != 0) {
        probe.error = WSAGetLastError();
        probe.errorText = SystemText(probe.error);
    } else if (local.sin_addr.s_addr == htonl(INADDR_ANY)) {
        // A layer that binds no source on connect cannot tell the route.
        probe.error = WSAEADDRNOTAVAIL;
        probe.errorText = "the route cannot be told here";
    } else {
        const char* text = inet_ntoa(local.sin_addr);
        probe.routed = text != nullptr;
        probe.source = text ? text : "";
    }
    closesocket(s);
    return probe;
}
