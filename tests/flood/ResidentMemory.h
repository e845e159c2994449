#pragma once

#include <cstddef>
#include <fstream>
#include <string>

// The resident memory of this process in kilobytes (VmRSS), 0 when unknown.
inline std::size_t ResidentKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoul(line.substr(6));
    }
    return 0;
}
