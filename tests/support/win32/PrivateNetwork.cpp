#include "support/PrivateNetwork.h"

#include <cstdio>
#include <cstring>

// The Windows body, for the tests under Wine: the interfaces of the network
// namespace that Wine runs in, read from that namespace's own /proc through
// Wine's Z: drive. On a real Windows machine the file does not exist and the
// list is empty, so nothing counts as private. Wine creates sockets in its
// wineserver, so scripts/test-windows.sh starts the server inside the same
// namespace, with a prefix of its own.

const char* const kPrivateNetworkRunner = "scripts/test-windows.sh";

std::vector<std::string> NetworkInterfaceNames() {
    std::vector<std::string> names;
    std::FILE* f = std::fopen("Z:\\proc\\self\\net\\dev", "r");
    if (!f)
        return names;
    char line[512];
    int lines = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (++lines <= 2)
            continue;  // the two header lines
        const char* name = line;
        while (*name == ' ')
            ++name;
        const char* colon = std::strchr(name, ':');
        if (colon)
            names.emplace_back(name, colon);
    }
    std::fclose(f);
    return names;
}
