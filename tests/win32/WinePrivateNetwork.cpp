/*
 * Decides from the kernel's interface table whether loopback is the sole network interface,
 * answering false when the table cannot be opened.
 */
#include "WinePrivateNetwork.h"

#include <cstdio>
#include <cstring>
#include <string>

bool InPrivateNetwork() {
    std::FILE* f = std::fopen("Z:\\proc\\self\\net\\dev", "r");
    if (!f)
        return false;
    char line[512];
    int lines = 0;
    bool sawLoopback = false;
    bool onlyLoopback = true;
    while (std::fgets(line, sizeof line, f)) {
        if (++lines <= 2)
            continue;  // the two header lines
        const char* name = line;
        while (*name == ' ')
            ++name;
        const char* colon = std::strchr(name, ':');
        if (!colon)
            continue;
        if (std::string(name, colon) == "lo")
            sawLoopback = true;
        else
            onlyLoopback = false;
    }
    std::fclose(f);
    // A table without entries leaves onlyLoopback true, so sawLoopback must be set as well.
    return sawLoopback && onlyLoopback;
}
